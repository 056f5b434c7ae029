// The font the rasterizer opens draws Latin and Chinese text, and the check of missing glyphs
// sees a character no font has. (Every text of the game is checked in tests/match.)
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/render/TextRasterizer.h"

namespace {

std::string codePoints(const std::u32string& s) {
    std::string out;
    char buffer[16];
    for (char32_t c : s) {
        std::snprintf(buffer, sizeof buffer, "U+%04X ", static_cast<unsigned>(c));
        out += buffer;
    }
    return out;
}

TEST(Font, HasLatinAndChineseGlyphsAndTellsWhichCharactersItLacks) {
    auto& font = engine::TextRasterizer::get();
    EXPECT_EQ(codePoints(font.missingGlyphs("Bumper Island 0123456789:!")), "");
    EXPECT_EQ(codePoints(font.missingGlyphs("碰碰车\n开始")), "") << "line breaks aside";
    EXPECT_EQ(codePoints(font.missingGlyphs("a\xF4\x8F\xBF\xBD")), "U+10FFFD ");
    font.shutdown();
}

}  // namespace
