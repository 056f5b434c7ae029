// Where the texts' font comes from: BUMPER_FONT first, then fontconfig's font for simplified
// Chinese (never a font that lacks it), then the known paths.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/render/FontLookup.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kChineseFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
constexpr const char* kLatinFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Sets an environment variable for the life of the test, and puts back what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A fontconfig of our own that knows the fonts of one folder only.
class FontFolder : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "fonts");
        std::ofstream(dir_ / "fonts.conf")
            << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << (dir_ / "fonts").string() << "</dir><cachedir>"
            << (dir_ / "cache").string() << "</cachedir></fontconfig>\n";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The font shows up in the folder under a name no known path has.
    std::string add(const char* font, const char* name) {
        if (!fs::is_regular_file(font)) return {};
        const fs::path link = dir_ / "fonts" / name;
        fs::create_symlink(font, link);
        return link.string();
    }

    const fs::path dir_ = fs::temp_directory_path() / ("bumper-fonts-" + std::to_string(::getpid()));
    ScopedEnv config_{"FONTCONFIG_FILE", (dir_ / "fonts.conf").string()};
    ScopedEnv noFont_{"BUMPER_FONT", ""};
};

TEST_F(FontFolder, FontconfigFindsAChineseFontWhereverTheSystemKeepsIt) {
    const std::string chinese = add(kChineseFont, "cjk.ttc");
    if (chinese.empty()) GTEST_SKIP() << kChineseFont << " is not installed";
    add(kLatinFont, "latin.ttf");
    const engine::FontFile font = engine::findFont();
    EXPECT_EQ(font.path, chinese);
    EXPECT_EQ(font.face, 0);
    EXPECT_EQ(font.foundBy, "fontconfig");
}

TEST_F(FontFolder, AFontWithoutChineseIsNotTakenAndTheKnownPathsComeLast) {
    if (add(kLatinFont, "latin.ttf").empty()) GTEST_SKIP() << kLatinFont << " is not installed";
    EXPECT_FALSE(engine::findFontByFontconfig().found()) << "fontconfig's best sans-serif has no Chinese";
    const engine::FontFile font = engine::findFont();
    if (!fs::is_regular_file(kChineseFont)) GTEST_SKIP() << kChineseFont << " is not installed";
    EXPECT_EQ(font.path, kChineseFont);
    EXPECT_EQ(font.foundBy, "a known path");
}

TEST_F(FontFolder, BumperFontComesFirst) {
    add(kChineseFont, "cjk.ttc");
    const ScopedEnv chosen("BUMPER_FONT", "/some/font.otf");
    const engine::FontFile font = engine::findFont();
    EXPECT_EQ(font.path, "/some/font.otf");
    EXPECT_EQ(font.foundBy, "BUMPER_FONT");
}

}  // namespace
