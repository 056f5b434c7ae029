// Texts by key in the run's language, and the language the environment asks for.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/assets/Assets.h"
#include "engine/assets/Texts.h"
#include "engine/core/Log.h"
#include "engine/widgets/Text.h"
#include "support/CaseNames.h"
#include "support/EngineFixture.h"

namespace {

class TextsTest : public EngineFixture {
protected:
    // The two tables differ on purpose. "only.zh" is absent from English, which the fallback test
    // relies on, and "rank" has a space between its placeholders in English only, so a formatted
    // result shows which table supplied the pattern.
    TextsTest() {
        engine().assets().addInline("lang/zh", R"({"hello": "你好", "only.zh": "只有中文", "kills": "消灭：{}",
                                                  "rank": "{}{}"})");
        engine().assets().addInline("lang/en", R"({"hello": "Hello", "kills": "Kills: {}", "rank": "{} {}"})");
    }
    engine::Texts& texts() { return engine().assets().texts(); }
};

// No table is added for "fr", and choosing it after "en" lands on "zh": an unknown language
// returns to the default rather than keeping the previous choice.
TEST_F(TextsTest, TheDefaultLanguageUntilAnotherIsChosen) {
    EXPECT_EQ(texts().language(), "zh");
    EXPECT_EQ(texts().get("hello"), "你好");
    texts().setLanguage("en");
    EXPECT_EQ(texts().get("hello"), "Hello");
    texts().setLanguage("fr");
    EXPECT_EQ(texts().language(), "zh");
}

// Values fill the placeholders from left to right, so "{}{}" gives "青铜5" and "{} {}" gives "Bronze
// 5". A value with no placeholder to take it is dropped, as "hello" shows.
TEST_F(TextsTest, FormatPutsTheValuesInTheLanguagesOrder) {
    EXPECT_EQ(texts().format("kills", {"3"}), "消灭：3");
    EXPECT_EQ(texts().format("rank", {"青铜", "5"}), "青铜5");
    texts().setLanguage("en");
    EXPECT_EQ(texts().format("rank", {"Bronze", "5"}), "Bronze 5");
    EXPECT_EQ(texts().format("hello", {"unused"}), "Hello");
}

// A key missing from English is looked up in Chinese, and one missing there too comes back as the
// key itself. Three lookups leave two lines, because a repeated key is reported once.
TEST_F(TextsTest, AMissingKeyFallsBackOnceWithALine) {
    texts().setLanguage("en");
    engine::LogCapture log;
    EXPECT_EQ(texts().get("only.zh"), "只有中文");
    EXPECT_EQ(texts().get("only.zh"), "只有中文");
    EXPECT_EQ(texts().get("nowhere"), "nowhere");
    EXPECT_EQ(log.errors(), (std::vector<std::string>{"lang/en: no text 'only.zh'", "lang/en: no text 'nowhere'"}));
}

TEST_F(TextsTest, ATemplateNamesItsTextsByKey) {
    engine().assets().addInline("probe", R"({"components": [{"type": "Text", "text": {"key": "hello"}}]})");
    // The language changes after the template is added but before it is built, so the key has to
    // be resolved at build time or later.
    texts().setLanguage("en");
    auto node = engine().assets().build("probe");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getComponent<engine::Text>()->text, "Hello");
}

// One case. A variable left out of the map is unset, while one mapped to "" is set but empty;
// `source` is the variable expected to have decided, or "" if none did.
struct Environment {
    const char* name;
    std::map<std::string, std::string> variables;
    const char* language;
    const char* source;
};

class LanguageFromEnvironment : public ::testing::TestWithParam<Environment> {};

TEST_P(LanguageFromEnvironment, ChoosesTheFirstVariableThatNamesOne) {
    const Environment& e = GetParam();
    // The odd starting value proves that the function writes the source even when no variable
    // decides.
    std::string source = "untouched";
    const std::string language = engine::languageFromEnvironment(
        [&e](const char* name) -> const char* {
            const auto it = e.variables.find(name);
            return it == e.variables.end() ? nullptr : it->second.c_str();
        },
        &source);
    EXPECT_EQ(language, e.language);
    EXPECT_EQ(source, e.source);
}

// An empty variable is passed over, but "POSIX" in LC_ALL settles on "zh" and hides an English
// LANG. LANGUAGE is a list: "fr:en_GB:zh" skips "fr" and takes "en", and only a list with no known
// language leaves the choice to LANG.
INSTANTIATE_TEST_SUITE_P(
    Locales, LanguageFromEnvironment,
    ::testing::Values(
        Environment{"Nothing", {}, "zh", ""}, Environment{"LangEnglish", {{"LANG", "en_US.UTF-8"}}, "en", "LANG"},
        Environment{"BareEn", {{"LANG", "en"}}, "en", "LANG"},
        Environment{"Modifier", {{"LANG", "en_GB@euro"}}, "en", "LANG"},
        Environment{"CLocale", {{"LANG", "C"}}, "zh", "LANG"},
        Environment{"CUtf8", {{"LANG", "C.UTF-8"}}, "zh", "LANG"},
        Environment{"Posix", {{"LC_ALL", "POSIX"}, {"LANG", "en_US.UTF-8"}}, "zh", "LC_ALL"},
        Environment{"Chinese", {{"LANG", "zh_CN.UTF-8"}}, "zh", "LANG"},
        Environment{"OtherLanguage", {{"LANG", "fr_FR.UTF-8"}}, "zh", "LANG"},
        Environment{"EmptyIsUnset", {{"LC_ALL", ""}, {"LANG", "en_US.UTF-8"}}, "en", "LANG"},
        Environment{"LcAllBeforeLang", {{"LC_ALL", "en_US.UTF-8"}, {"LANG", "zh_CN.UTF-8"}}, "en", "LC_ALL"},
        Environment{"MessagesBeforeLang", {{"LC_MESSAGES", "en_IE.UTF-8"}, {"LANG", "zh_CN"}}, "en", "LC_MESSAGES"},
        Environment{"LanguageList", {{"LANGUAGE", "fr:en_GB:zh"}, {"LANG", "zh_CN.UTF-8"}}, "en", "LANGUAGE"},
        Environment{"LanguageListOfNoneKnown", {{"LANGUAGE", "fr:de"}, {"LANG", "en_US.UTF-8"}}, "en", "LANG"}),
    NameOfCase());

}  // namespace
