#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

// A clip in memory: 16-bit samples, one or two channels interleaved, at its own rate.
struct SoundClip {
    std::vector<std::int16_t> samples;
    int channels = 1;
    int rate = 44100;
    std::uint64_t frames() const { return samples.size() / static_cast<std::size_t>(channels); }
};

// Sums the clips that play into the device's stereo frames, resampling each as it goes. Music
// plays on voices of its own choosing; effects are short one-shots, held to a few voices at once
// (and fewer of one clip) so that a pile-up of them cannot drown the music or clip, and the sum
// goes through a soft limiter. Not locked: the owner locks the device around every call.
class Mixer {
public:
    static constexpr int kVoices = 32;
    static constexpr int kMaxEffects = 8;
    static constexpr int kMaxOfOneEffect = 3;

    explicit Mixer(int rate = 44100) : rate_(rate) {}

    int rate() const { return rate_; }
    void setRate(int rate) { rate_ = rate; }

    // The voice the clip plays on, or -1 when every voice plays.
    int play(std::shared_ptr<const SoundClip> clip, float volume, bool loop);
    // An effect, once. The same clip started again before it has been heard plays once, at the
    // louder volume; past the caps the effect that has played longest makes way.
    int playEffect(std::shared_ptr<const SoundClip> clip, float volume);
    void stop(int voice);
    void setVolume(int voice, float volume);
    bool isPlaying(int voice) const;
    // Scales every effect, those playing included; 0 silences them.
    void setEffectsVolume(float volume) { effectsVolume_ = volume; }
    int effectsPlaying() const;
    void stopAll();

    // The next `frames` stereo frames of the mix.
    void mix(std::int16_t* stereo, int frames);
    // Frames mixed since the mixer was made: the device's clock.
    std::uint64_t framesMixed() const { return framesMixed_; }

private:
    // A voice: the clip it plays (none when free), where it is, in clip frames with a fraction,
    // and how far it moves per frame of the device.
    struct Voice {
        std::shared_ptr<const SoundClip> clip;
        std::uint64_t position = 0;
        std::uint64_t step = 0;
        float volume = 1.0f;
        bool loop = false;
        bool effect = false;
        bool heard = false;        // mixed at least once
        std::uint64_t serial = 0;  // order of starting
    };

    int start(int voice, std::shared_ptr<const SoundClip> clip, float volume, bool loop, bool effect);
    int freeVoice() const;
    int effectToReplace(const SoundClip* clip) const;
    void addVoice(Voice& v, float* sum, int frames) const;

    int rate_;
    float effectsVolume_ = 1.0f;
    std::uint64_t serial_ = 0;
    std::uint64_t framesMixed_ = 0;
    std::array<Voice, kVoices> voices_;
    std::vector<float> sum_;  // left and right
};

}  // namespace engine
