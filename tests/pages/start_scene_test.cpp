/*
 * Tests the start scene from launch to hand-over. On its first frame it copies the stored name,
 * skin and vibration choice from the settings into GameController, and about one second later it
 * asks the UIManager for the match scene. The tests write the settings before launching, because a
 * later change would miss that copy. A handler on the engine's scene-loaded signal counts how
 * often the match scene arrives.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/run/Engine.h"
#include "engine/sceneloading/SceneManager.h"
#include "engine/settings/Settings.h"
#include "match/GameController.h"
#include "match/StoredKeys.h"
#include "pages/StartScene.h"
#include "support/EngineFixture.h"
#include "ui/UIManager.h"

namespace {

// The shipped start scene, launched the way the engine launches it; the match scene it asks
// for is a bare stand-in, so that only the start scene is under test.
class StartSceneTest : public EngineFixture {
protected:
    StartSceneTest() {
        engine().assets().addInline("scenes/PreScene", R"({"roots": [{"name": "Canvas"}]})");
        loadedId_ =
            engine::Engine::current().sceneEvents().loaded.connect([this](engine::Scene& s, engine::LoadSceneMode) {
                if (s.name() == "PreScene") ++matchLoads_;
            });
    }
    ~StartSceneTest() override {
        // The handler holds a pointer to this fixture, so it is disconnected before the engine
        // shuts down and the fixture goes away.
        engine::Engine::current().sceneEvents().loaded.disconnect(loadedId_);
        shutdownEngine();
    }

    // Settings must be in place before this call, as its single frame both loads the scene and
    // runs its start. A failed ASSERT leaves only this helper, not the test.
    void launch() {
        engine().scenes().loadSceneAsync("StartScene", engine::LoadSceneMode::Single);
        frames(1);
        ASSERT_EQ(scene().name(), "StartScene");
    }
    // The manager has an entry for a scene once it was asked to switch to it, so this can be true
    // before the scene has loaded.
    static bool matchSceneAskedFor() { return UIManager::Instance().scenePageInfo.count("PreScene") == 1; }

    int matchLoads_ = 0;
    engine::Signal<engine::Scene&, engine::LoadSceneMode>::Id loadedId_ = 0;
};

// An empty optional means that the key is not written at all, which differs from storing a value
// out of range: only the latter is logged.
struct Stored {
    const char* name;
    std::optional<std::string> playerName;
    std::optional<int> skin;
    std::optional<int> shake;
    std::string expectedName;
    int expectedSkin;
    int expectedShake;
    std::vector<std::string> lines;
};

// The choices are copied as stored; one the game has no use for (an edited or foreign file) is
// told and reads as its default, instead of a car with no skin or a switch that is neither.
TEST_F(StartSceneTest, TheFirstFrameCopiesTheStoredChoicesThatTheGameCanUse) {
    // A number out of range becomes the default and not the nearest allowed one: skin 8 reads as
    // 1, not 7. Where both choices are out of range, the line for the skin comes before the one
    // for vibration.
    const Stored cases[] = {
        // Nothing stored: vibration on, unlike the match-wide default.
        {"first launch", std::nullopt, std::nullopt, std::nullopt, "", 1, 1, {}},
        {"long name, no check", std::string("Quendrix"), 4, 0, "Quendrix", 4, 0, {}},
        {"the ends of the ranges", std::string("a"), 7, 1, "a", 7, 1, {}},
        {"above the ranges",
         std::string("a"),
         8,
         2,
         "a",
         1,
         1,
         {"settings: PlayerSkin 8 is outside 1 to 7; using 1", "settings: IsShake 2 is outside 0 to 1; using 1"}},
        {"below the ranges",
         std::nullopt,
         0,
         -1,
         "",
         1,
         1,
         {"settings: PlayerSkin 0 is outside 1 to 7; using 1", "settings: IsShake -1 is outside 0 to 1; using 1"}},
        {"skin -1", std::nullopt, -1, 0, "", 1, 0, {"settings: PlayerSkin -1 is outside 1 to 7; using 1"}},
    };
    for (const Stored& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the reset, a key that this case leaves out would keep the value of the case
        // before.
        engine::Engine::current().settings().reset();
        if (c.playerName) engine::Engine::current().settings().setString(storedKeys::kPlayerName.name, *c.playerName);
        if (c.skin) engine::Engine::current().settings().setInt(storedKeys::kPlayerSkin.name, *c.skin);
        if (c.shake) engine::Engine::current().settings().setInt(storedKeys::kIsShake.name, *c.shake);
        // No case expects -1, so a launch that failed to write the field would show.
        GameController::instance().isShake = -1;
        engine::LogCapture log;
        launch();
        const GameController& game = GameController::instance();
        EXPECT_EQ(game.playerName, c.expectedName);
        EXPECT_EQ(game.mainPlayerSkin, c.expectedSkin);
        EXPECT_EQ(game.isShake, c.expectedShake);
        // Compares the whole list, so a usable choice must log nothing.
        EXPECT_EQ(log.errors(), c.lines);
    }
}

TEST_F(StartSceneTest, AChoiceStoredAsATextReadsAsItsDefault) {
    // As a number 3 would be a valid skin; stored as text it is not converted, and the default 1
    // is used.
    engine::Engine::current().settings().setString(storedKeys::kPlayerSkin.name, "3");
    engine::LogCapture log;
    launch();
    EXPECT_EQ(GameController::instance().mainPlayerSkin, 1);
    EXPECT_EQ(log.errors(),
              std::vector<std::string>{"settings: PlayerSkin holds a text, not a whole number from 1 to 7; using 1"});
}

TEST_F(StartSceneTest, OneSecondLaterTheMatchSceneReplacesItOnce) {
    launch();
    auto* page = scene().findRoot("Canvas")->getComponent<StartScene>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetPageName(), "StarScene");

    // Together with the frame in launch, the two runs stop shortly before and shortly after one
    // second.
    engine().runFor(0.9f, kFrame);
    EXPECT_FALSE(matchSceneAskedFor());
    engine().runFor(0.2f, kFrame);
    EXPECT_TRUE(matchSceneAskedFor());
    // The long run would reveal a second request, as the load count below has to stay at 1.
    engine().runFor(3.0f, kFrame);
    EXPECT_EQ(scene().name(), "PreScene");
    EXPECT_EQ(matchLoads_, 1);
    EXPECT_EQ(engine().scenes().findScene("StartScene"), nullptr) << "loaded in place of the start scene";
    EXPECT_EQ(UIManager::Instance().scenePageInfo.count("StartScene"), 0u)
        << "the engine's own first scene is never recorded";
}

}  // namespace
