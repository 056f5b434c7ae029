// The language tables: every key in every language, every character in the font, and every text
// on one line inside the widget that shows it, at that widget's font size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/Texts.h"
#include "engine/render/TextRasterizer.h"
#include "engine/settings/SaveNotice.h"
#include "support/CodePoints.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Table = std::map<std::string, std::string>;

json readJson(const fs::path& file) {
    std::ifstream in(file);
    return json::parse(in, nullptr, false);
}

Table table(const std::string& language) {
    Table t;
    const json j = readJson(fs::path(BUMPER_ASSET_DIR) / "lang" / (language + ".json"));
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.value().is_string()) t[it.key()] = it.value().get<std::string>();
    return t;
}

std::string fill(std::string pattern, const std::vector<std::string>& values) {
    for (const std::string& v : values)
        if (const std::size_t at = pattern.find("{}"); at != std::string::npos) pattern.replace(at, 2, v);
    return pattern;
}

// Where a text is shown: its font size and the room its widget gives it.
struct Room {
    int fontSize;
    float width;
    float height;
};

// A widget of a template that shows a keyed text, or a text the code fills in.
struct Shown {
    std::string where;
    std::string key;
    std::vector<std::string> values;  // the longest the code puts in
    Room room;
};

Room roomOf(const json& component) {
    const bool field = component.value("type", "") == "InputField";
    const json size = component.value("sizeDelta", json::array({100, 100}));
    // An input field keeps a margin of 10 on either side (CanvasPass).
    const float margin = field ? 20.0f : 0.0f;
    return {component.value("fontSize", field ? 28 : 32), size[0].get<float>() - margin, size[1].get<float>()};
}

// Every {"key": ...} text of a template, with the widget it is in.
void keyedTexts(const json& node, const std::string& where, std::vector<Shown>& out) {
    if (!node.is_object() && !node.is_array()) return;
    if (node.is_object() && node.contains("type"))
        for (const char* field : {"text", "placeholder"})
            if (const auto it = node.find(field); it != node.end() && it->is_object() && it->contains("key"))
                out.push_back({where, (*it)["key"].get<std::string>(), {}, roomOf(node)});
    for (const json& child : node) keyedTexts(child, where, out);
}

// The component of type on the node at path ("Canvas/PlayingPage/score") of a scene or template.
json componentAt(const json& tree, const std::string& path, const std::string& type) {
    // A scene's path starts at its roots, a template's at the root's children.
    const json* nodes = tree.contains("roots") ? &tree["roots"] : &tree["children"];
    const json* node = &tree;
    std::size_t from = 0;
    while (from <= path.size()) {
        const std::size_t slash = std::min(path.find('/', from), path.size());
        const std::string name = path.substr(from, slash - from);
        const json* found = nullptr;
        if (nodes)
            for (const json& n : *nodes)
                if (n.value("name", "") == name) found = &n;
        if (!found) return json();
        node = found;
        nodes = node->contains("children") ? &(*node)["children"] : nullptr;
        from = slash + 1;
    }
    for (const json& c : node->value("components", json::array()))
        if (c.value("type", "") == type) return c;
    return json();
}

std::vector<Shown> everyShownText() {
    std::vector<Shown> shown;
    const fs::path root = BUMPER_ASSET_DIR;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().extension() != ".json" || entry.path().parent_path() == root / "lang") continue;
        keyedTexts(readJson(entry.path()), fs::relative(entry.path(), root).string(), shown);
    }
    const json match = readJson(root / "scenes/PreScene.json");
    const json result = readJson(root / "Prefab/GameOverPage.json");
    const auto text = [](const json& c) { return roomOf(c); };
    for (int t = 0; t < 7; ++t)
        shown.push_back({"the menu's rank",
                         "menu.rank",
                         {"rank." + std::to_string(t), "5"},
                         text(componentAt(match, "Canvas/PreScenePage/rankingText", "Text"))});
    shown.push_back(
        {"the kill count", "hud.kills", {"11"}, text(componentAt(match, "Canvas/PlayingPage/score", "Text"))});
    shown.push_back({"who knocked the player out",
                     "result.knockedOutBy",
                     {"粉色味蕾的"},  // a nickname cut to five characters, as labels show them
                     text(componentAt(result, "Panel/info", "Text"))});
    shown.push_back({"the save notice", engine::SaveNotice::kTextKey, {}, {30, 1000.0f, 50.0f}});
    return shown;
}

TEST(LanguageTables, EveryLanguageHasEveryKeyOfEveryOther) {
    std::map<std::string, Table> tables;
    for (const std::string& language : engine::Texts::languages()) tables[language] = table(language);
    for (const auto& [language, t] : tables) {
        ASSERT_FALSE(t.empty()) << language;
        for (const auto& [other, o] : tables)
            for (const auto& [key, text] : o) EXPECT_TRUE(t.count(key)) << "lang/" << language << " lacks " << key;
    }
}

TEST(LanguageTables, EveryKeyATemplateNamesIsInTheTables) {
    const Table zh = table(engine::Texts::kDefaultLanguage);
    const std::vector<Shown> shown = everyShownText();
    ASSERT_GT(shown.size(), 10u);
    for (const Shown& s : shown) EXPECT_TRUE(zh.count(s.key)) << s.where << ": " << s.key;
}

TEST(LanguageTables, EveryTextHasItsGlyphsAndFitsItsWidgetOnOneLine) {
    engine::TextRasterizer font;
    ASSERT_TRUE(font.available());
    for (const std::string& language : engine::Texts::languages()) {
        Table t = table(language);
        for (const auto& [key, text] : t) EXPECT_EQ(codePoints(font.missingGlyphs(text)), "") << language << " " << key;
        for (const Shown& s : everyShownText()) {
            std::vector<std::string> values;
            for (const std::string& v : s.values) values.push_back(t.count(v) ? t[v] : v);
            const std::string text = fill(t[s.key], values);
            const glm::ivec2 size = font.measure(text, s.room.fontSize);
            EXPECT_LE(static_cast<float>(size.x), s.room.width)
                << language << ": \"" << text << "\" (" << s.where << ", " << s.key << ") is wider than its widget";
            EXPECT_LE(static_cast<float>(size.y), s.room.height)
                << language << ": \"" << text << "\" (" << s.where << ")";
        }
    }
}

}  // namespace
