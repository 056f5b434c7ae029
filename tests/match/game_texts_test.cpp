// The font draws every text of the game: the nicknames, the rank tiers, the counters and the menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/TextRasterizer.h"
#include "match/GameData.h"
#include "support/CodePoints.h"

namespace {

TEST(GameTexts, EveryCharacterHasAGlyphInTheFont) {
    std::vector<std::string> texts(GameData::playerNames.begin(), GameData::playerNames.end());
    for (const char* t :
         {"青铜", "白银", "黄金", "铂金", "钻石", "大师", "王者", "消灭：0123456789", "碰碰车大作战", "输入你的名字",
          "开始", "小红", "准备", "开始!", "本局结束", "名次", "继续", "免广告", "被淘汰"})
        texts.emplace_back(t);
    engine::TextRasterizer font;
    for (const std::string& t : texts) EXPECT_EQ(codePoints(font.missingGlyphs(t)), "") << t;
}

}  // namespace
