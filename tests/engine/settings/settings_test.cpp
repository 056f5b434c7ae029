#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/settings/Settings.h"

namespace {

namespace fs = std::filesystem;
using engine::Settings;

class SettingsTest : public ::testing::Test {
protected:
    SettingsTest() {
        dir = fs::temp_directory_path() / ("bumper-settings-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / Settings::kFileName;
        Settings::get().reset();
    }
    ~SettingsTest() override {
        Settings::get().reset();
        Settings::get().setAutosaveDelay(std::chrono::milliseconds(1000));
        fs::remove_all(dir);
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void write(const std::string& text) { std::ofstream(file) << text; }

    fs::path dir;
    fs::path file;
    Settings& settings = Settings::get();
};

TEST_F(SettingsTest, AbsentKeysReadAsTheirDefaults) {
    settings.open(file);
    EXPECT_EQ(settings.getInt("PLAYER_LEVEL", 1), 1);
    EXPECT_EQ(settings.getString("PlayerName"), "");
    settings.setString("PlayerName", "x");
    EXPECT_EQ(settings.getInt("PlayerName", 7), 7) << "a key of the other type reads as the default";
}

TEST_F(SettingsTest, ValuesRoundTripThroughTheFile) {
    const std::string names[] = {"粉色味蕾的悲伤", "emoji 🚗💨", "quote \" back\\slash", "new\nline", ""};
    settings.open(file);
    settings.setInt("PLAYER_LEVEL", 35);
    settings.setInt("negative", -4);
    for (std::size_t i = 0; i < std::size(names); ++i) settings.setString("name" + std::to_string(i), names[i]);
    ASSERT_TRUE(settings.save());

    settings.open(file);
    EXPECT_EQ(settings.getInt("PLAYER_LEVEL"), 35);
    EXPECT_EQ(settings.getInt("negative"), -4);
    for (std::size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(settings.getString("name" + std::to_string(i)), names[i]);
}

TEST_F(SettingsTest, CorruptFileIsKeptAsideWithOneErrorAndDefaultsAreUsed) {
    write("{ \"PLAYER_LEVEL\": 12, ");
    engine::LogCapture log;
    settings.open(file);
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_NE(log.errors()[0].find(file.string()), std::string::npos) << "the line names the file";
    EXPECT_EQ(settings.getInt("PLAYER_LEVEL", 1), 1);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(read(file.string() + ".corrupt"), "{ \"PLAYER_LEVEL\": 12, ");

    settings.setInt("PLAYER_LEVEL", 2);
    ASSERT_TRUE(settings.save());
    settings.open(file);
    EXPECT_EQ(settings.getInt("PLAYER_LEVEL"), 2) << "the store works again after a corrupt file";
}

TEST_F(SettingsTest, AFailedSaveLeavesTheOldFileWhole) {
    settings.open(file);
    settings.setInt("PLAYER_LEVEL", 3);
    ASSERT_TRUE(settings.save());
    const std::string before = read(file);

    // A folder where the temporary file would go makes the write fail, as a full disk would.
    fs::create_directories(file.string() + ".tmp");
    settings.setInt("PLAYER_LEVEL", 4);
    engine::LogCapture log;
    EXPECT_FALSE(settings.save());
    EXPECT_EQ(log.errors().size(), 1u);
    EXPECT_EQ(read(file), before);
    EXPECT_TRUE(settings.hasUnsavedChanges()) << "the change is kept for the next attempt";
}

TEST_F(SettingsTest, UnsavedWritesReachTheDiskByThemselves) {
    settings.open(file);
    settings.setAutosaveDelay(std::chrono::milliseconds(0));
    settings.setInt("PlayerSkin", 5);
    EXPECT_FALSE(fs::exists(file)) << "not written before the store's own tick";
    settings.tick();
    EXPECT_FALSE(settings.hasUnsavedChanges());
    settings.reset();
    settings.open(file);
    EXPECT_EQ(settings.getInt("PlayerSkin"), 5);
}

TEST_F(SettingsTest, RecentWritesWaitForTheDelayButFlushWritesThemAtOnce) {
    settings.open(file);
    settings.setAutosaveDelay(std::chrono::hours(1));
    settings.setInt("music", 1);
    settings.tick();
    EXPECT_TRUE(settings.hasUnsavedChanges());
    settings.flush();
    EXPECT_FALSE(settings.hasUnsavedChanges());
    settings.open(file);
    EXPECT_EQ(settings.getInt("music"), 1);
}

}  // namespace
