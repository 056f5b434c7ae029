// The font the rasterizer opens draws Latin and Chinese text, and the check of missing glyphs
// sees a character no font has. (Every text of the game is checked in tests/match.)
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

}  // namespace
