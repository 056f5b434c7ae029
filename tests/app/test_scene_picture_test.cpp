// The shipped test scene drawn off screen: the camera sees the island, a car and the Chinese title.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/Text.h"
#include "support/OffscreenRender.h"

namespace {

using TestScenePicture = OffscreenRender;

TEST_F(TestScenePicture, ShowsTheIslandACarAndTheChineseTitle) {
    loadScene("TestScene");
    frames(30);
    shoot();

    std::set<int> colours;
    for (int y = 0; y < kSize.y; y += 7)
        for (int x = 0; x < kSize.x; x += 7) {
            const Rgb c = at(x, y);
            colours.insert(c.r << 16 | c.g << 8 | c.b);
        }
    EXPECT_GT(colours.size(), 100u) << "the picture is (nearly) blank";

    // The middle of the island: no car drives there, grass is green.
    const glm::ivec2 island = project({0.0f, 0.0f, 0.0f});
    const int grass = countIn(island - 3, island + 4, [](Rgb c) { return c.g > c.r + 30 && c.g > c.b + 30; });
    EXPECT_GE(grass, 25) << "island centre seen at " << island.x << "," << island.y;

    // A car's body is red (skin 1).
    engine::Node* car = engine().scenes().activeScene()->findRoot("car1");
    ASSERT_NE(car, nullptr);
    const glm::ivec2 body = project(car->find("body/car")->position());
    const int red = countIn(body - 8, body + 9, [](Rgb c) { return c.r > 150 && c.g < 110 && c.b < 110; });
    EXPECT_GE(red, 12) << "car seen at " << body.x << "," << body.y;

    // The title is white ink inside its rectangle, and the ink goes with the text.
    engine::Node* title = engine().scenes().activeScene()->findRoot("Canvas")->findChild("title");
    ASSERT_NE(title, nullptr);
    const engine::Canvas* canvas = engine::Canvas::of(*title);
    ASSERT_NE(canvas, nullptr);
    engine::Rect rect;
    for (const engine::LaidOutNode& n : engine::layoutCanvas(*canvas, glm::vec2(kSize)))
        if (n.node == title) rect = n.rect;
    ASSERT_GT(rect.size.x, 0.0f);
    auto white = [](Rgb c) { return c.r > 225 && c.g > 225 && c.b > 225; };
    const glm::ivec2 lo(rect.min), hi(rect.max());
    const int ink = countIn(lo, hi, white);
    EXPECT_GE(ink, 800) << "no ink where the title is laid out";
    title->getComponent<engine::Text>()->text.clear();
    frames(1);
    shoot();
    EXPECT_LT(countIn(lo, hi, white), ink / 10) << "the ink was not the title's";
}

}  // namespace
