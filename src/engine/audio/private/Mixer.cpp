/*
 * Turns up to 32 playing clips into one stereo stream. Starting a clip fills a voice, and a voice
 * is free exactly when it holds no clip. mix() works in chunks: each busy voice adds its resampled
 * frames to a shared float sum, which is then limited and rounded to 16 bits. Effects pass a cap
 * check before they get a voice, which relies on the start order kept in each voice's serial.
 */
#include "engine/audio/private/Mixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Positions are fixed point: the high 32 bits are the clip frame and the low 32 the fraction
// between frames, so long loops gather no float drift.
constexpr int kFractionBits = 32;
constexpr int kChunkFrames = 512;
// Below the knee the sum passes unchanged; above it, it bends smoothly towards a ceiling just
// under full scale, so that loud moments round off instead of cracking.
constexpr float kKnee = 0.75f;
constexpr float kCeiling = 0.98f;

float limit(float x) {
    const float a = std::abs(x);
    if (a <= kKnee) return x;
    // tanh has slope 1 at zero, so the curve meets the straight part without a corner. A sum of
    // 1.0 comes out near 0.933.
    const float bent = kKnee + (kCeiling - kKnee) * std::tanh((a - kKnee) / (kCeiling - kKnee));
    return x < 0.0f ? -bent : bent;
}

float sampleAt(const SoundClip& clip, std::uint64_t frame, int channel) {
    return static_cast<float>(
        clip.samples[frame * static_cast<std::uint64_t>(clip.channels) + static_cast<std::uint64_t>(channel)]);
}

}  // namespace

int Mixer::play(std::shared_ptr<const SoundClip> clip, float volume, bool loop) {
    const int voice = freeVoice();
    return voice < 0 ? -1 : start(voice, std::move(clip), volume, loop, false);
}

int Mixer::playEffect(std::shared_ptr<const SoundClip> clip, float volume) {
    if (!clip) return -1;
    for (std::size_t i = 0; i < voices_.size(); ++i) {
        Voice& v = voices_[i];
        // Two starts before the next mix would add up sample for sample and just be louder, so
        // they share one voice.
        if (v.effect && !v.heard && v.clip == clip) {
            v.volume = std::max(v.volume, std::clamp(volume, 0.0f, 1.0f));
            return static_cast<int>(i);
        }
    }
    // The caps come before the search for a free voice, so they hold even when many voices are
    // free. A replaced voice is simply overwritten by start().
    int voice = effectToReplace(clip.get());
    if (voice < 0) voice = freeVoice();
    return voice < 0 ? -1 : start(voice, std::move(clip), volume, false, true);
}

void Mixer::stop(int voice) {
    if (voice >= 0 && voice < kVoices) voices_[static_cast<std::size_t>(voice)] = Voice{};
}

void Mixer::setVolume(int voice, float volume) {
    if (voice >= 0 && voice < kVoices) voices_[static_cast<std::size_t>(voice)].volume = std::clamp(volume, 0.0f, 1.0f);
}

bool Mixer::isPlaying(int voice) const {
    return voice >= 0 && voice < kVoices && voices_[static_cast<std::size_t>(voice)].clip != nullptr;
}

int Mixer::effectsPlaying() const {
    return static_cast<int>(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.clip && v.effect; }));
}

void Mixer::stopAll() {
    for (Voice& v : voices_) v = Voice{};
}

void Mixer::mix(std::int16_t* out, int frames) {
    sum_.resize(2 * kChunkFrames);
    while (frames > 0) {
        const int chunk = std::min(frames, kChunkFrames);
        std::fill(sum_.begin(), sum_.begin() + 2 * chunk, 0.0f);
        for (Voice& v : voices_)
            if (v.clip) addVoice(v, sum_.data(), chunk);
        // The limiter keeps the sum within 0.98, so the product stays inside the 16-bit range
        // without a clamp.
        for (int i = 0; i < 2 * chunk; ++i)
            out[i] = static_cast<std::int16_t>(std::lround(limit(sum_[static_cast<std::size_t>(i)]) * 32767.0f));
        out += 2 * chunk;
        frames -= chunk;
        framesMixed_ += static_cast<std::uint64_t>(chunk);
    }
}

int Mixer::start(int voice, std::shared_ptr<const SoundClip> clip, float volume, bool loop, bool effect) {
    if (!clip) return -1;
    // Worked out before the clip is moved from below. A 22050 Hz clip on a 44100 Hz device gets
    // 2^31, half a frame per output frame. A later setRate() leaves this step as it is.
    const std::uint64_t step =
        (static_cast<std::uint64_t>(clip->rate) << kFractionBits) / static_cast<std::uint64_t>(std::max(rate_, 1));
    voices_[static_cast<std::size_t>(voice)] =
        Voice{std::move(clip), 0, step, std::clamp(volume, 0.0f, 1.0f), loop, effect, false, ++serial_};
    return voice;
}

int Mixer::freeVoice() const {
    for (std::size_t i = 0; i < voices_.size(); ++i)
        if (!voices_[i].clip) return static_cast<int>(i);
    return -1;
}

// The oldest effect of the same clip when that clip is at its cap, else the oldest effect when
// all effects are; -1 when the new effect may have a voice of its own.
int Mixer::effectToReplace(const SoundClip* clip) const {
    int oldestSame = -1, oldest = -1, same = 0, effects = 0;
    for (std::size_t i = 0; i < voices_.size(); ++i) {
        const Voice& v = voices_[i];
        if (!v.clip || !v.effect) continue;
        ++effects;
        if (oldest < 0 || v.serial < voices_[static_cast<std::size_t>(oldest)].serial) oldest = static_cast<int>(i);
        if (v.clip.get() != clip) continue;
        ++same;
        if (oldestSame < 0 || v.serial < voices_[static_cast<std::size_t>(oldestSame)].serial)
            oldestSame = static_cast<int>(i);
    }
    // The clip's own cap is tested first: a fourth copy replaces the oldest copy even if another
    // effect is older.
    if (same >= kMaxOfOneEffect) return oldestSame;
    return effects >= kMaxEffects ? oldest : -1;
}

// Adds `frames` frames of the voice to the sum, in straight lines between the clip's samples; a
// clip that ends frees its voice, a loop goes on from its start.
void Mixer::addVoice(Voice& v, float* sum, int frames) const {
    const SoundClip& clip = *v.clip;
    const std::uint64_t length = clip.frames();
    const std::uint64_t end = length << kFractionBits;
    // Dividing by 32768 brings samples to the range -1 to 1. The effects volume is read anew for
    // each chunk, so a change reaches effects already playing.
    const float gain = v.volume * (v.effect ? effectsVolume_ : 1.0f) / 32768.0f;
    v.heard = true;
    for (int i = 0; i < frames; ++i) {
        if (v.position >= end) {
            // An empty clip must leave here even when looping, as the modulo below would divide by
            // zero.
            if (!v.loop || length == 0) {
                v = Voice{};
                return;
            }
            // Keeping the remainder instead of going to 0 carries the overshoot into the next
            // round, so the loop holds its pitch and length.
            v.position %= end;
        }
        const std::uint64_t at = v.position >> kFractionBits;
        // The last frame of a loop blends into frame 0; a one-shot has no next frame and holds its
        // last.
        const std::uint64_t next = at + 1 < length ? at + 1 : (v.loop ? 0 : at);
        const float t = static_cast<float>(v.position & ((std::uint64_t{1} << kFractionBits) - 1)) / 4294967296.0f;
        for (int c = 0; c < 2; ++c) {
            const int from = clip.channels == 1 ? 0 : c;
            const float a = sampleAt(clip, at, from), b = sampleAt(clip, next, from);
            sum[2 * i + c] += (a + (b - a) * t) * gain;
        }
        v.position += v.step;
        // The voice is freed with its final frame, not at the next mix. Clearing it may destroy
        // the clip that the reference points to, so the return must follow at once.
        if (v.position >= end && !v.loop) {
            v = Voice{};
            return;
        }
    }
}

}  // namespace engine
