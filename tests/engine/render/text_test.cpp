// The font the rasterizer opens draws Latin and Chinese text at any size, and the check of
// missing glyphs sees a character no font has. (Every text of the game is checked in tests/match.)
#include <gtest/gtest.h>

#include <string>

#include "engine/render/TextRasterizer.h"
#include "support/CodePoints.h"

namespace {

TEST(Font, HasLatinAndChineseGlyphsAndTellsWhichCharactersItLacks) {
    engine::TextRasterizer font;
    EXPECT_EQ(codePoints(font.missingGlyphs("Bumper Island 0123456789:!")), "");
    EXPECT_EQ(codePoints(font.missingGlyphs("碰碰车\n开始")), "") << "line breaks aside";
    EXPECT_EQ(codePoints(font.missingGlyphs("a\xF4\x8F\xBF\xBD")), "U+10FFFD ");
}

// One open font serves every size: a size asked for again after others measures and draws as it
// did the first time.
TEST(Font, ASizeMeasuresAndDrawsTheSameAfterOtherSizes) {
    engine::TextRasterizer font;
    const std::string text = "碰碰车 Bumper 42";
    const glm::ivec2 small = font.measure(text, 24);
    const glm::ivec2 large = font.measure(text, 48);
    EXPECT_GT(large.x, small.x * 3 / 2);
    EXPECT_GT(large.y, small.y * 3 / 2);
    const engine::Picture first = font.render(text, 30, 0, engine::TextAlign::Center);
    ASSERT_GT(first.width, 0);
    EXPECT_EQ(font.measure(text + "!", 64).y, font.measure("!", 64).y);
    const engine::Picture again = font.render(text, 30, 0, engine::TextAlign::Center);
    EXPECT_EQ(again.width, first.width);
    EXPECT_EQ(again.height, first.height);
    EXPECT_EQ(again.rgba, first.rgba);
    EXPECT_EQ(font.measure(text, 24), small);
    EXPECT_EQ(font.measure(text + "!", 24).y, small.y) << "a text not measured before, at a size used before";
}

}  // namespace
