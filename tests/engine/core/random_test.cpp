/*
 * Draws many values from fixed seeds, so that runs repeat, and checks their ranges, their spread
 * and that equal seeds give equal sequences.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Random.h"

namespace {

using engine::Random;

TEST(RandomTest, IntegerDrawsCoverBothEnds) {
    Random random(1);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = random.rangeInt(0, 9);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 9);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_EQ(random.rangeInt(5, 5), 5);
}

TEST(RandomTest, FloatDrawsStayInTheClosedRange) {
    Random random(2);
    for (int i = 0; i < 2000; ++i) {
        const float v = random.rangeFloat(0.1f, 2.0f);
        ASSERT_GE(v, 0.1f);
        ASSERT_LE(v, 2.0f);
    }
}

TEST(RandomTest, DiscPointsAreInsideAndSpreadOverAllQuadrants) {
    Random random(3);
    int quadrants[4] = {};
    for (int i = 0; i < 4000; ++i) {
        const glm::vec2 p = random.insideUnitCircle();
        ASSERT_LE(p.x * p.x + p.y * p.y, 1.0f);
        // Bit 0 stands for the sign of x and bit 1 for that of y: (-0.5, 0.5) counts in slot 2.
        ++quadrants[(p.x >= 0 ? 1 : 0) + (p.y >= 0 ? 2 : 0)];
    }
    // An even spread puts about 1000 of the 4000 points in each slot, so 800 leaves room for
    // chance.
    for (int q : quadrants) EXPECT_GT(q, 800);
}

TEST(RandomTest, SameSeedSameSequence) {
    auto draw = [](Random& random) {
        std::vector<float> v;
        for (int i = 0; i < 20; ++i) v.push_back(random.rangeFloat(0, 1) + static_cast<float>(random.rangeInt(0, 99)));
        return v;
    };
    Random first(42);
    Random second(42);
    EXPECT_EQ(draw(first), draw(second));
}

}  // namespace
