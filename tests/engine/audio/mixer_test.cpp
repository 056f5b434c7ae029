/*
 * Drives the mixer directly, with no device: clips are generated tones, and time advances only
 * when a test mixes frames. Each test starts voices, pulls blocks through `mix` and judges the
 * result by its peak sample or by the mixer's voice counts. Since starts and mixing alternate
 * under the test's control, it can place two starts at the same instant or a known number of
 * frames apart.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/audio/private/Mixer.h"

namespace {

using engine::Mixer;
using engine::SoundClip;

// A clip of `seconds` of a tone at `level` of full scale, at the mixer's rate.
std::shared_ptr<const SoundClip> tone(double seconds, double level, double hz = 440.0) {
    auto clip = std::make_shared<SoundClip>();
    // The clip gets one sample for each frame, whereas the mixed output holds two, one for each
    // channel.
    const auto frames = static_cast<std::size_t>(seconds * 44100);
    for (std::size_t i = 0; i < frames; ++i)
        clip->samples.push_back(static_cast<std::int16_t>(level * 32767 * std::sin(2 * 3.14159265 * hz * i / 44100.0)));
    return clip;
}

int peakOf(const std::vector<std::int16_t>& samples) {
    int peak = 0;
    for (std::int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

std::vector<std::int16_t> mix(Mixer& mixer, int frames) {
    std::vector<std::int16_t> out(2 * static_cast<std::size_t>(frames));
    mixer.mix(out.data(), frames);
    return out;
}

TEST(Mixer, APileUpOfEffectsKeepsToItsVoicesAndNeverReachesFullScale) {
    Mixer mixer;
    const int music = mixer.play(tone(2.0, 0.8, 220), 1.0f, true);
    const auto bump = tone(0.3, 0.6, 90);
    std::vector<std::shared_ptr<const SoundClip>> others;
    for (int i = 0; i < 6; ++i) others.push_back(tone(0.5, 0.5, 300 + 100 * i));
    int peak = 0;
    // Twenty blocks of 441 frames are 0.2 s, shorter than the shortest clip here, so no voice ends
    // by itself and ten more starts come with each block. The count is checked before mixing, when
    // it is highest.
    for (int frame = 0; frame < 20; ++frame) {
        for (int i = 0; i < 4; ++i) mixer.playEffect(bump, 1.0f);
        for (const auto& clip : others) mixer.playEffect(clip, 1.0f);
        EXPECT_LE(mixer.effectsPlaying(), Mixer::kMaxEffects);
        peak = std::max(peak, peakOf(mix(mixer, 441)));
    }
    EXPECT_TRUE(mixer.isPlaying(music)) << "effects never take the music's voice";
    EXPECT_LT(peak, 32767) << "the sum is limited below full scale";
    EXPECT_GT(peak, 30000) << "... and still loud";
}

TEST(Mixer, OneClipHasAtMostThreeVoicesAndTheSameInstantPlaysOnceAtTheLouder) {
    Mixer mixer;
    const auto bump = tone(1.0, 0.5);
    const int first = mixer.playEffect(bump, 0.2f);
    EXPECT_EQ(mixer.playEffect(bump, 0.6f), first) << "not heard yet: one voice";
    EXPECT_EQ(mixer.effectsPlaying(), 1);
    const std::vector<std::int16_t> once = mix(mixer, 441);
    // The louder request wins: 0.5 * 0.6 * 32767 is about 9830. Adding both volumes would give
    // about 13107, and keeping the first about 3277.
    EXPECT_NEAR(peakOf(once), 0.5 * 0.6 * 32767, 400);

    // Mixing 64 frames after each start makes that start heard, so the next one asks for a voice
    // of its own. Only 761 frames of a 44100-frame clip pass in all, so it is the limit that holds
    // the count down, not clips ending.
    for (int i = 0; i < 5; ++i) {
        mixer.playEffect(bump, 1.0f);
        mix(mixer, 64);
    }
    EXPECT_EQ(mixer.effectsPlaying(), Mixer::kMaxOfOneEffect);
}

TEST(Mixer, EffectsVolumeSilencesTheEffectsAndLeavesTheMusic) {
    Mixer mixer;
    mixer.play(tone(1.0, 0.5, 220), 1.0f, true);
    // A block of 4410 frames holds 22 whole periods of the 220 Hz tone, so peaks of successive
    // blocks can be compared.
    const auto music = peakOf(mix(mixer, 4410));
    mixer.playEffect(tone(1.0, 0.5, 660), 1.0f);
    EXPECT_GT(peakOf(mix(mixer, 4410)), music + 5000);
    // The effect still has most of its second to play, so the drop shows that the volume also
    // reaches voices already started.
    mixer.setEffectsVolume(0.0f);
    EXPECT_NEAR(peakOf(mix(mixer, 4410)), music, 200);
}

TEST(Mixer, AShortEffectFreesItsVoiceWhenItEnds) {
    Mixer mixer;
    const int voice = mixer.playEffect(tone(0.01, 0.5), 1.0f);
    ASSERT_GE(voice, 0);
    // The clip is 441 frames long, so this one call uses it up and must also free the voice.
    mix(mixer, 441);
    EXPECT_FALSE(mixer.isPlaying(voice));
    EXPECT_EQ(mixer.effectsPlaying(), 0);
    EXPECT_EQ(mixer.framesMixed(), 441u);
}

}  // namespace
