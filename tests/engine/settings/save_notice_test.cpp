/*
 * Checks the message a player sees when the settings cannot be saved. The fixture opens the
 * engine's store at a path where no save can succeed, and a SaveNotice on the same engine reacts
 * to the failure by putting a node with a text into the active scene. The tests change a setting,
 * save, and count these nodes as frames pass and scenes are replaced.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/Assets.h"
#include "engine/render/TextRasterizer.h"
#include "engine/run/Engine.h"
#include "engine/sceneloading/SceneManager.h"
#include "engine/settings/SaveNotice.h"
#include "engine/settings/Settings.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Text.h"
#include "support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;
using engine::SaveNotice;
using engine::Settings;

// A store whose data folder is a file: every save fails.
class SaveNoticeTest : public EngineFixture {
protected:
    // The notice is a member with an initializer, so it exists before this body opens the store.
    // The process id in the folder's name keeps test runs at the same time apart.
    SaveNoticeTest() : dir(fs::temp_directory_path() / ("bumper-notice-" + std::to_string(::getpid()))) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "data") << "x";
        engine::Engine::current().settings().open(dir / "data" / Settings::kFileName);
    }
    // The notice goes before the store it reacts to is reset, and the folder goes last, when the
    // store has let go of its path.
    ~SaveNoticeTest() override {
        notice.reset();
        engine::Engine::current().settings().reset();
        fs::remove_all(dir);
    }

    // The notices on screen in the active scene.
    int shown() {
        // A node being destroyed can still be among the roots, so it is not counted as shown.
        int count = 0;
        for (engine::Node* n : scene().rootNodes()) {
            if (n->name() != SaveNotice::kNodeName || n->isDestroying()) continue;
            const auto* text = n->findChild("text")->getComponent<engine::Text>();
            if (n->getComponent<engine::Canvas>() && text && text->text == SaveNotice::kText) ++count;
        }
        return count;
    }

    fs::path dir;
    std::unique_ptr<SaveNotice> notice = std::make_unique<SaveNotice>(engine());
};

TEST_F(SaveNoticeTest, AFailedSaveIsShownOnceForAFewSeconds) {
    EXPECT_EQ(shown(), 0);
    engine::Engine::current().settings().setInt("PlayerSkin", 2);
    EXPECT_FALSE(engine::Engine::current().settings().save());
    EXPECT_EQ(shown(), 1);
    engine::Engine::current().settings().setInt("PlayerSkin", 3);
    EXPECT_FALSE(engine::Engine::current().settings().save());
    frames(10);
    EXPECT_EQ(shown(), 1) << "once, however many saves fail";
    // Ten frames have passed already, so this full span ends after the notice's time is up.
    engine().runFor(static_cast<float>(SaveNotice::kSeconds), kFrame);
    EXPECT_EQ(shown(), 0) << "then it goes";
}

TEST_F(SaveNoticeTest, ASceneThatReplacesTheOneShowingItShowsItToo) {
    engine().assets().addInline("scenes/Next", R"({"roots": [{"name": "ground"}]})");
    engine::Engine::current().settings().setInt("PlayerSkin", 2);
    engine::Engine::current().settings().save();
    frames(5);
    engine().scenes().loadSceneAsync("Next", engine::LoadSceneMode::Single);
    frames(1);
    ASSERT_EQ(scene().name(), "Next");
    EXPECT_EQ(shown(), 1);
    // With the 5 + 1 frames before it, this runs past the end of the notice, so the scene loaded
    // next has to come up without one.
    engine().runFor(static_cast<float>(SaveNotice::kSeconds), kFrame);
    engine().scenes().loadSceneAsync("Next", engine::LoadSceneMode::Single);
    frames(1);
    EXPECT_EQ(shown(), 0) << "not after its time";
}

TEST_F(SaveNoticeTest, TheFontHasItsCharacters) {
    EXPECT_TRUE(engine::Engine::current().text().missingGlyphs(SaveNotice::kText).empty());
    engine::Engine::current().text().shutdown();
}

}  // namespace
