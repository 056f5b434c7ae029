#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/MusicSynth.h"
#include "engine/core/Log.h"
#include "engine/run/Engine.h"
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

// A recording plays into no device: it writes down each clip started, with the time of the mix
// it started at, and mixes only when pulled.
TEST_F(AudioTest, ARecordingWritesDownTheClipsStartedAndTheEffectsSwitch) {
    engine::Audio& audio = engine::Engine::current().audio();
    audio.openRecording();
    ASSERT_GE(audio.play("audio/bgm", 1.0f, true), 0);
    audio.pull(4410);
    ASSERT_GE(audio.playEffect("audio/bump", 0.5f), 0);
    audio.setEffectsVolume(0.0f);
    EXPECT_EQ(audio.playEffect("audio/splash", 1.0f), -1) << "nothing starts while the effects are off";
    audio.setEffectsVolume(1.0f);
    {
        engine::LogCapture log;
        EXPECT_EQ(audio.playEffect("audio/none", 1.0f), -1);
        EXPECT_EQ(log.errors(), std::vector<std::string>{"audio/none: sound clip not found"});
    }
    ASSERT_EQ(audio.started().size(), 2u);
    EXPECT_EQ(audio.started()[0].clip, "audio/bgm");
    EXPECT_FALSE(audio.started()[0].effect);
    EXPECT_EQ(audio.started()[1].clip, "audio/bump");
    EXPECT_TRUE(audio.started()[1].effect);
    EXPECT_FLOAT_EQ(audio.started()[1].volume, 0.5f);
    EXPECT_NEAR(audio.started()[1].time, 0.1, 1e-9);
}

int peakOf(const std::vector<std::int16_t>& samples) {
    int peak = 0;
    for (std::int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

// The loudest tenth of a second, as a root mean square of the left channel.
double loudestTenth(const std::vector<std::int16_t>& stereo, int rate) {
    const std::size_t window = static_cast<std::size_t>(rate / 10);
    const std::size_t frames = stereo.size() / 2;
    double loudest = 0.0;
    for (std::size_t start = 0; start < frames; start += window / 4) {
        double sum = 0.0;
        const std::size_t end = std::min(frames, start + window);
        for (std::size_t i = start; i < end; ++i) sum += static_cast<double>(stereo[2 * i]) * stereo[2 * i];
        loudest = std::max(loudest, std::sqrt(sum / static_cast<double>(window)));
    }
    return loudest;
}

struct Heard {
    double loudness = 0.0;  // of the loudest tenth of a second
    int peak = 0;
    double seconds = 0.0;
    int firstSample = 0, lastSample = 0;  // of the left channel
};

// A clip alone, as the device would play it, until it ends (at most 20 s).
Heard hear(engine::Audio& audio, const std::string& clip, bool effect) {
    const int channel = effect ? audio.playEffect(clip, 1.0f) : audio.play(clip, 1.0f, false);
    Heard heard;
    if (channel < 0) return heard;
    constexpr int kChunk = 441;
    std::vector<std::int16_t> all;
    for (int i = 0; i < 2000 && audio.isPlaying(channel); ++i) {
        const std::vector<std::int16_t> chunk = audio.pull(kChunk);
        all.insert(all.end(), chunk.begin(), chunk.end());
    }
    audio.stop(channel);
    if (all.empty()) return heard;
    heard.peak = peakOf(all);
    heard.loudness = loudestTenth(all, audio.rate());
    heard.seconds = static_cast<double>(all.size() / 2) / audio.rate();
    heard.firstSample = all.front();
    std::size_t last = all.size() - 2;
    while (last > 0 && all[last] == 0) last -= 2;  // past the end of the clip, within the chunk
    heard.lastSample = all[last];
    return heard;
}

// The effects are short, start and end without a click, and each alone peaks below the music,
// so that they sit under it.
TEST_F(AudioTest, EveryEffectIsShortSoftEdgedAndBelowTheMusic) {
    engine::Audio& audio = engine::Engine::current().audio();
    audio.openRecording();
    const Heard music = hear(audio, "audio/bgm", false);
    ASSERT_GT(music.peak, 20000) << "the generated music is missing?";
    for (const char* clip : {"audio/bump", "audio/splash", "audio/chicken", "audio/oil", "audio/ice", "audio/fog",
                             "audio/door", "audio/tick", "audio/go", "audio/win", "audio/lose", "audio/click"}) {
        SCOPED_TRACE(clip);
        const Heard effect = hear(audio, clip, true);
        EXPECT_GT(effect.peak, 5000) << "missing or silent";
        EXPECT_LT(effect.peak, music.peak);
        EXPECT_LT(effect.loudness, music.loudness);
        EXPECT_GT(effect.seconds, 0.03);
        EXPECT_LT(effect.seconds, 1.6);
        EXPECT_LT(std::abs(effect.firstSample), 300);
        EXPECT_LT(std::abs(effect.lastSample), 300);
    }
}

}  // namespace
