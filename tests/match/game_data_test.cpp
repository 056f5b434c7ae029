/*
 * Checks the game's name tables, the shortening of names for display, the handling of broken
 * UTF-8, and the conversion between directions and headings. These are plain functions and data,
 * so no engine is started.
 */
#include <gtest/gtest.h>

#include <set>

#include <glm/geometric.hpp>

#include "engine/core/Utf8.h"
#include "match/GameData.h"
#include "match/Heading.h"

namespace {

TEST(GameDataTest, TablesHaveTheirSizesAndDistinctEntries) {
    EXPECT_EQ(GameData::mapInfo.front(), "map1");
    EXPECT_EQ(GameData::mapInfo.back(), "map11");
    // The set drops duplicates, so a repeated name would make the size fall below 29.
    EXPECT_EQ(std::set<std::string>(GameData::playerNames.begin(), GameData::playerNames.end()).size(), 29u);
}

// Five Chinese characters take 15 bytes in UTF-8, so a cut by bytes would come too early or split
// a character.
TEST(GameDataTest, ShownNamesAreCutToFiveCharactersNeverBytes) {
    const std::pair<std::string, std::string> cases[] = {
        {"粉色味蕾的悲伤", "粉色味蕾的"},
        {"我一点也不喜欢你", "我一点也不"},
        {"人间", "人间"},
        {"又三年", "又三年"},
        {"一二③木头人", "一二③木头"},
        {"幼稚范er", "幼稚范er"},
        {"🚗🚕🚙🚌🚎🏎", "🚗🚕🚙🚌🚎"},  // beyond the basic plane: four bytes each, never split
        {"abc", "abc"},
        {"", ""},
    };
    for (const auto& [name, shown] : cases) EXPECT_EQ(GameData::shownName(name), shown) << name;
}

TEST(Utf8Test, MalformedBytesCountAsOneCharacterEach) {
    // Written as two literals because "b" is a hex digit and would be read as part of \xb8. The
    // four characters are a, \xff, the cut pair \xe4\xb8 and b.
    const std::string broken =
        "a\xff\xe4\xb8"
        "b";  // a stray byte and a cut sequence
    EXPECT_EQ(engine::utf8::length(broken), 4u);
    EXPECT_EQ(engine::utf8::prefix(broken, 2), "a\xff");
}

// Headings are in degrees and grow towards negative y. Straight back must be 180, not -180, and a
// zero direction gives 0.
TEST(HeadingTest, HeadingOfADirection) {
    struct Case {
        glm::vec2 direction;
        float heading;
    };
    const Case cases[] = {
        {{1, 0}, 0}, {{0, -1}, 90}, {{0, 1}, -90}, {{-1, 0}, 180}, {{1, 1}, -45}, {{0, 0}, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(headingOf(c.direction), c.heading, 1e-4f) << c.direction.x << "," << c.direction.y;
}

// The second component of the direction comes back as z, and the length is lost: (3, 4) returns as
// x = 0.6, z = 0.8.
TEST(HeadingTest, DrivingDirectionPointsWhereTheHeadingWasTaken) {
    for (glm::vec2 d : {glm::vec2(3, 4), glm::vec2(-2, 1), glm::vec2(0.5f, -7)}) {
        const glm::vec3 drive = headingDirection(headingOf(d));
        const glm::vec2 unit = d / glm::length(d);
        EXPECT_NEAR(drive.x, unit.x, 1e-5f);
        EXPECT_NEAR(drive.z, unit.y, 1e-5f);
    }
}

}  // namespace
