#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/sceneloading/Scene.h"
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
constexpr const char* kSceneFace = "UIPic/panel";  // what the scene puts on the button
constexpr float kSceneVolume = 0.5f;               // and on the music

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
    std::optional<int> afterClick;  // the value written by one click, if any
    float volumeAfterClick;
    const char* faceAfterClick;
};

TEST_F(MusicToggle, TheStoredChoiceIsShownOnTheFirstFrameAndEachClickFlipsAndSavesIt) {
    const Case cases[] = {
        {"first start", std::nullopt, 1.0f, kOn, 1, 0.0f, kOff},
        {"on", 0, 1.0f, kOn, 1, 0.0f, kOff},
        {"off", 1, 0.0f, kOff, 0, 1.0f, kOn},
        // Never written by the game: the scene's own volume and face stay, clicks do nothing.
        {"foreign value", 7, kSceneVolume, kSceneFace, std::nullopt, kSceneVolume, kSceneFace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Engine::current().settings().open(dir_ / "settings.json");
        engine::Engine::current().settings().deleteKey(storedKeys::kMusic.name);
        if (c.stored) engine::Engine::current().settings().setInt(storedKeys::kMusic.name, *c.stored);
        engine::Engine::current().settings().save();
        load();
        EXPECT_FLOAT_EQ(volume(), c.volume);
        EXPECT_EQ(face(), c.face);

        clickButton();
        EXPECT_FLOAT_EQ(volume(), c.volumeAfterClick);
        EXPECT_EQ(face(), c.faceAfterClick);
        EXPECT_EQ(storedOnDisk(), c.stored) << "the click leaves the saving to the store";
        engine::Engine::current().settings().flush();
        EXPECT_EQ(storedOnDisk(), c.afterClick ? c.afterClick : c.stored);

        clickButton();
        EXPECT_FLOAT_EQ(volume(), c.volume) << "two clicks: back where it began";
        EXPECT_EQ(face(), c.face);
        engine::Engine::current().settings().flush();
        EXPECT_EQ(storedOnDisk(), c.afterClick ? std::optional<int>(c.afterClick == 0 ? 1 : 0) : c.stored);
    }
}

}  // namespace
