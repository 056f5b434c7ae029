#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/run/Engine.h"
#include "engine/sceneloading/SceneManager.h"
#include "engine/settings/Settings.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/UiInput.h"
#include "match/StoredKeys.h"
#include "support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kOn = "UIPic/music_on";
constexpr const char* kOff = "UIPic/music_off";

// The toggle as a scene holds it: a button in the middle of a 1280 x 720 screen whose click the
// scene binds to musicBtn, with the music on a child node; the store kept in a file.
class MusicToggle : public EngineFixture {
protected:
    MusicToggle() : dir_(fs::temp_directory_path() / ("bumper_music_" + std::to_string(::getpid()))) {
        fs::remove_all(dir_);
        engine::Engine::current().settings().open(dir_ / "settings.json");
        engine::Engine::current().ui().reset();
        engine::Engine::current().ui().setScreenSize({1280, 720});
    }
    ~MusicToggle() override {
        engine::Engine::current().ui().reset();
        engine::Engine::current().settings().reset();
        fs::remove_all(dir_);
    }

    void load() {
        engine().scenes().loadSceneAsync("MusicToggleScene", engine::LoadSceneMode::Single);
        frames(1);
        ASSERT_EQ(scene().name(), "MusicToggleScene");
    }
    engine::Node& music() { return *scene().findRoot("Canvas")->find("musicBtn/music"); }
    float volume() { return music().getComponent<engine::AudioSource>()->volume; }
    std::string face() { return music().parent()->getComponent<engine::Image>()->sprite; }
    void clickButton() {
        engine::Engine::current().ui().pointerDown({640, 360});
        engine::Engine::current().ui().pointerUp({640, 360});
    }
    // What the file on disk says, without the store's help.
    std::optional<int> storedOnDisk() {
        std::ifstream in(*engine::Engine::current().settings().file());
        if (!in) return std::nullopt;
        const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
        if (!j.is_object() || !j.contains(std::string(storedKeys::kMusic.name)) ||
            !j[std::string(storedKeys::kMusic.name)].is_number_integer())
            return std::nullopt;
        return j[std::string(storedKeys::kMusic.name)].get<int>();
    }

    fs::path dir_;
};

struct Case {
    const char* name;
    std::optional<int> stored;
    float volume;  // after the first frame
    const char* face;
    int afterClick;  // the value written by one click
    float volumeAfterClick;
    const char* faceAfterClick;
    const char* line;  // told as the choice is read, if anything
};

TEST_F(MusicToggle, TheStoredChoiceIsShownOnTheFirstFrameAndEachClickFlipsAndSavesIt) {
    const Case cases[] = {
        {"first start", std::nullopt, 1.0f, kOn, 1, 0.0f, kOff, nullptr},
        {"on", 0, 1.0f, kOn, 1, 0.0f, kOff, nullptr},
        {"off", 1, 0.0f, kOff, 0, 1.0f, kOn, nullptr},
        // Never written by the game: read as the default, so that the button still works.
        {"out of range", 2, 1.0f, kOn, 1, 0.0f, kOff, "music 2 is outside 0 to 1; using 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Engine::current().settings().open(dir_ / "settings.json");
        engine::Engine::current().settings().deleteKey(storedKeys::kMusic.name);
        if (c.stored) engine::Engine::current().settings().setInt(storedKeys::kMusic.name, *c.stored);
        engine::Engine::current().settings().save();
        engine::LogCapture log;
        load();
        EXPECT_FLOAT_EQ(volume(), c.volume);
        EXPECT_EQ(face(), c.face);
        if (c.line)
            EXPECT_EQ(log.errors(), std::vector<std::string>{(dir_ / "settings.json").string() + ": " + c.line});
        else EXPECT_TRUE(log.errors().empty());

        // A kill right after the click keeps the choice.
        clickButton();
        EXPECT_FLOAT_EQ(volume(), c.volumeAfterClick);
        EXPECT_EQ(face(), c.faceAfterClick);
        EXPECT_EQ(storedOnDisk(), c.afterClick) << "the click's choice is on the disk at once";

        clickButton();
        EXPECT_FLOAT_EQ(volume(), c.volume) << "two clicks: back where it began";
        EXPECT_EQ(face(), c.face);
        EXPECT_EQ(storedOnDisk(), c.afterClick == 0 ? 1 : 0);
    }
}

}  // namespace
