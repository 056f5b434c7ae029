#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/MusicSynth.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "support/EngineFixture.h"

namespace {

TEST(MusicSynth, MakesALoudLoopThatJoinsItsStart) {
    constexpr int kRate = 22050;
    const std::vector<std::int16_t> music = engine::synthesizeMusicLoop(kRate);
    // Eight bars at 128 beats a minute.
    EXPECT_NEAR(static_cast<double>(music.size()) / kRate, 8 * 4 * 60.0 / 128.0, 0.01);
    int peak = 0;
    for (std::int16_t s : music) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 20000);
    // The step from the last sample back to the first is no bigger than steps inside the loop.
    int largestStep = 0;
    for (std::size_t i = 1; i < music.size(); ++i)
        largestStep = std::max(largestStep, std::abs(music[i] - music[i - 1]));
    EXPECT_LE(std::abs(music.front() - music.back()), largestStep);
    EXPECT_EQ(engine::synthesizeMusicLoop(kRate), music) << "the same music on every build";
}

TEST(MusicSynth, WritesAWavFileOfItsSamples) {
    const auto file = std::filesystem::temp_directory_path() / "bumper_synth_test.wav";
    const std::vector<std::int16_t> samples = {0, 1000, -1000, 32767};
    ASSERT_TRUE(engine::writeWav(file, samples, 8000));
    EXPECT_EQ(std::filesystem::file_size(file), 44u + 8u);
    std::filesystem::remove(file);
}

class AudioTest : public EngineFixture {
protected:
    ~AudioTest() override { engine::Engine::current().audio().close(); }
};

TEST_F(AudioTest, UnopenedAudioIsSilentAndHarmless) {
    auto& source = root("music").addComponent<engine::AudioSource>();
    source.clip = "audio/bgm";
    source.play();
    EXPECT_FALSE(source.isPlaying());
    source.setVolume(0.0f);
    EXPECT_EQ(source.volume, 0.0f);
}

// One process, one order: the device opens with the first clip played; without one the game
// falls back to silence with one line; the null device then plays clips, and volume 0 does not
// stop them.
TEST_F(AudioTest, WithoutADeviceTheGameRunsSilentlyAndMusicKeepsPlayingAtVolumeZero) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    engine::Node& n = root("music");
    auto& source = n.addComponent<engine::AudioSource>();
    source.clip = "audio/bgm";
    source.loop = true;
    {
        engine::LogCapture log;
        engine::Engine::current().audio().open();
        EXPECT_TRUE(log.lines().empty()) << "no device is opened before a clip plays";
        source.play();
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].text.rfind("audio: no sound device (", 0), 0u) << log.lines()[0].text;
        EXPECT_NE(log.lines()[0].text.find("the game runs silently"), std::string::npos);
    }
    ASSERT_TRUE(source.isPlaying()) << "the generated music clip is missing?";
    source.volume = 0.0f;
    frames(3);
    EXPECT_TRUE(source.isPlaying());
    n.setActive(false);
    EXPECT_FALSE(source.isPlaying()) << "a disabled source stops";

    engine::LogCapture log;
    EXPECT_EQ(engine::Engine::current().audio().play("audio/none", 1.0f, false), -1);
    EXPECT_EQ(engine::Engine::current().audio().play("audio/none", 1.0f, false), -1);
    EXPECT_EQ(log.errors(), std::vector<std::string>{"audio/none: sound clip not found"});
}

}  // namespace
