/*
 * Checks the menu before a match: the rank display, the choice of skin, the vibration switch and
 * how a stored level is read back. The tests click the page's buttons or call its refresh methods,
 * then compare the widgets, the values in GameController and the stored settings, which have to
 * agree. One test opens a real settings file to see when a choice reaches the disk. The last one
 * uses no fixture, because it needs a new engine for each stored level.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "car/PlayerCell.h"
#include "engine/render/MeshRenderer.h"
#include "engine/run/Engine.h"
#include "engine/settings/Settings.h"
#include "match/GameController.h"
#include "match/StoredKeys.h"
#include "scene/PreScene.h"
#include "support/MatchFixture.h"

namespace {

class Menu : public MatchFixture {
protected:
    void SetUp() override {
        GameController::instance().playerName = "Tom";
        enterMatchScene();
    }
    std::string skinOfMyCar() {
        // Reads the texture from the car's first material, so a test sees what is drawn and not
        // just the chosen number.
        return me()->node().findChild("car")->getComponent<engine::MeshRenderer>()->materials.front().mainTexture;
    }
    std::string shakeSprite() { return pre().shakeBtn->node().getComponent<engine::Image>()->sprite; }
};

TEST_F(Menu, TheRankShowsItsTierPictureNameStepAndColour) {
    struct Case {
        int level;
        const char* picture;
        const char* text;
        glm::vec3 rgb;
    };
    // A tier has five levels and its step counts down from 5 to 1. Level 12 is the second of the
    // third tier, levels 11 to 15, and so shows step 4.
    const Case cases[] = {
        {1, "UIPic/s1", "青铜5", {255, 132, 0}},    {5, "UIPic/s1", "青铜1", {255, 132, 0}},
        {6, "UIPic/s2", "白银5", {195, 208, 233}},  {12, "UIPic/s3", "黄金4", {251, 206, 51}},
        {18, "UIPic/s4", "铂金3", {183, 236, 232}}, {24, "UIPic/s5", "钻石2", {75, 205, 239}},
        {30, "UIPic/s6", "大师1", {211, 196, 255}}, {35, "UIPic/s7", "王者1", {255, 88, 98}},
    };
    for (const Case& c : cases) {
        GameController::instance().playerLevel = c.level;
        pre().refreshPreScenePage();
        EXPECT_EQ(pre().rankingImg->sprite, c.picture) << c.level;
        EXPECT_EQ(pre().rankingText->text, c.text) << c.level;
        // The table holds colours in the range 0 to 255, while the text's colour runs from 0 to 1.
        EXPECT_EQ(pre().rankingText->color, glm::vec4(c.rgb / 255.0f, 1.0f)) << c.level;
    }
}

TEST_F(Menu, TheSkinArrowsWrapAndDressTheCarAtOnce) {
    GameController::instance().mainPlayerSkin = 1;
    // There are seven skins, so left of 1 is 7 and right of 7 is 1 again.
    pre().LeftBtn->click();
    EXPECT_EQ(GameController::instance().mainPlayerSkin, 7);
    EXPECT_EQ(skinOfMyCar(), "art/Textures/car7");
    EXPECT_EQ(engine::Engine::current().settings().getInt(storedKeys::kPlayerSkin.name), 7);
    pre().RightBtn->click();
    EXPECT_EQ(GameController::instance().mainPlayerSkin, 1);
    EXPECT_EQ(skinOfMyCar(), "art/Textures/car1");
    pre().RightBtn->click();
    EXPECT_EQ(skinOfMyCar(), "art/Textures/car2");
}

TEST_F(Menu, ASkinWithoutAPictureLeavesTheCarAsItIs) {
    pre().RightBtn->click();
    const std::string before = skinOfMyCar();
    // Beyond the seven skins there is no picture to load, and the car must keep the one it has.
    GameController::instance().mainPlayerSkin = 9;
    pre().changePlayerSkin();
    EXPECT_EQ(skinOfMyCar(), before);
}

TEST_F(Menu, TheVibrationButtonTogglesItsSpriteAndTheStore) {
    GameController::instance().isShake = 1;
    pre().refrehShake();
    EXPECT_EQ(shakeSprite(), "UIPic/btn_shake");
    pre().shakeBtn->click();
    EXPECT_EQ(GameController::instance().isShake, 0);
    EXPECT_EQ(shakeSprite(), "UIPic/btn_shake2");
    // The fallback is the opposite of the expected value here and below, so a key that was not
    // stored fails the check.
    EXPECT_EQ(engine::Engine::current().settings().getInt(storedKeys::kIsShake.name, 1), 0);
    pre().shakeBtn->click();
    EXPECT_EQ(shakeSprite(), "UIPic/btn_shake");
    EXPECT_EQ(engine::Engine::current().settings().getInt(storedKeys::kIsShake.name, 0), 1);
}

// The vibration choice is saved by its button, the skin choice by the store as it is written:
// both are on the disk as the click ends, before any kill can take them.
TEST_F(Menu, TheSkinAndVibrationChoicesAreOnDiskAtOnce) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bumper-menu-test";
    // Leftovers of an earlier run could hold the expected text already, so the directory starts
    // empty.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    engine::Engine::current().settings().open(dir / "settings.json");
    // Opens the file afresh at each call, so it shows what is on disk at that moment and not the
    // settings in memory.
    const auto onDisk = [&] {
        std::ifstream in(dir / "settings.json");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    pre().RightBtn->click();
    EXPECT_NE(onDisk().find("\"PlayerSkin\": 2"), std::string::npos) << onDisk();
    // The skin needs no further save: writing the value has already put it in the file.
    EXPECT_FALSE(engine::Engine::current().settings().hasUnsavedChanges());
    pre().shakeBtn->click();
    EXPECT_NE(onDisk().find(storedKeys::kIsShake.name), std::string::npos);
    engine::Engine::current().settings().reset();
    std::filesystem::remove_all(dir);
}

TEST(StoredLevel, OutsideTheTiersIsClampedWhenRead) {
    struct Case {
        int stored;
        int level;
    };
    for (const Case c : {Case{99, 35}, Case{0, 1}, Case{-4, 1}, Case{17, 17}}) {
        // A run that starts with this level stored.
        engine::Engine run;
        // Stored before GameController is first used in this run, since the level is clamped as it
        // is read.
        run.settings().setInt(storedKeys::kPlayerLevel.name, c.stored);
        engine::LogCapture capture;
        EXPECT_EQ(GameController::instance().playerLevel, c.level);
        // A level that had to be clamped logs exactly one error; 17 is within 1 to 35 and logs
        // none.
        EXPECT_EQ(capture.errors().size(), c.stored == c.level ? 0u : 1u) << c.stored;
    }
}

}  // namespace
