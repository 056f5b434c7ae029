/*
 * Builds the music loop as numbers and can store samples as a WAV file. The synthesis first lists
 * the pitched notes of all bars, then adds them and the drums into one buffer of doubles that is
 * longer than the loop. That surplus is folded onto the start, and only then is the whole scaled
 * to 16 bits. The result depends on the rate alone, as the noise starts from a fixed state.
 */
#include "engine/audio/MusicSynth.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace engine {

namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kBpm = 128.0;
constexpr int kBars = 8;
constexpr int kStepsPerBar = 16;

// Twelve semitones double the frequency: 69 gives 440 Hz and 57 gives 220 Hz.
double noteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Root notes of the four chords, two bars each: C, G, Am, F.
constexpr int kChordRoots[4] = {60, 67, 69, 65};
constexpr bool kChordMinor[4] = {false, false, true, false};

struct Voice {
    double start;   // seconds
    double length;  // seconds
    double hz;
    double gain;
    int shape;  // 0 square-ish lead, 1 triangle bass, 2 soft pad
};

double oscillator(int shape, double phase) {
    // Only the fraction of the phase counts, so callers can pass a running count of cycles.
    const double p = phase - std::floor(phase);
    switch (shape) {
        case 0: return (p < 0.5 ? 1.0 : -1.0) * 0.6 + std::sin(2 * kPi * p) * 0.4;
        case 1: return 4.0 * std::abs(p - 0.5) - 1.0;
        default: return std::sin(2 * kPi * p) + 0.3 * std::sin(4 * kPi * p);
    }
}

// A tiny linear-congruential noise source, so the drums sound the same on every build.
struct Noise {
    std::uint32_t state = 22222;
    double next() {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits divided by 2^23 give 0 up to just under 2, hence noise from -1 to just
        // under 1. The unsigned state wraps by design.
        return static_cast<double>(state >> 8) / static_cast<double>(1u << 23) - 1.0;
    }
};

}  // namespace

std::vector<std::int16_t> synthesizeMusicLoop(int rate) {
    const double step = 60.0 / kBpm / 4.0;  // a sixteenth note
    // At 128 beats a minute a step lasts 0.1171875 s, so 128 steps make exactly 15 s, or 661500
    // samples at 44100 Hz.
    const double total = step * kStepsPerBar * kBars;
    const auto count = static_cast<std::size_t>(total * rate);
    // Two seconds of room for sounds that outlast the loop. The last step's drums need 0.117 s of
    // it; a longer ring must still fit, or it is cut off.
    const std::size_t tail = static_cast<std::size_t>(rate) * 2;
    std::vector<double> mix(count + tail, 0.0);

    std::vector<Voice> voices;
    for (int bar = 0; bar < kBars; ++bar) {
        const int chord = (bar / 2) % 4;
        const int root = kChordRoots[chord];
        const int third = root + (kChordMinor[chord] ? 3 : 4), fifth = root + 7;
        const double barStart = bar * kStepsPerBar * step;
        // Pad: the chord held over the bar.
        for (int n : {root, third, fifth}) voices.push_back({barStart, kStepsPerBar * step, noteHz(n - 12), 0.05, 2});
        // Bass: root on the beats, fifth on the off-beats.
        for (int s = 0; s < kStepsPerBar; s += 2)
            voices.push_back({barStart + s * step, step * 1.6, noteHz((s % 4 == 0 ? root : fifth) - 24), 0.22, 1});
        // Lead arpeggio climbing the chord, one note per sixteenth, with a rest now and then.
        const int pattern[8] = {root, third, fifth, root + 12, fifth, third, root + 12, fifth + 12};
        for (int s = 0; s < kStepsPerBar; ++s) {
            // The rests move one step earlier with each bar: steps 6 and 13 in bar 0, steps 5 and
            // 12 in bar 1.
            if ((s + bar) % 7 == 6) continue;
            voices.push_back({barStart + s * step, step * 0.8, noteHz(pattern[s % 8]), 0.07, 0});
        }
    }

    for (const Voice& v : voices) {
        const auto first = static_cast<std::size_t>(v.start * rate);
        const auto n = static_cast<std::size_t>(v.length * rate);
        for (std::size_t i = 0; i < n && first + i < mix.size(); ++i) {
            const double t = static_cast<double>(i) / rate;
            // Short attack and release, so notes neither click nor smear.
            const double env =
                std::min({1.0, t / 0.005, (v.length - t) / 0.02}) * std::exp(-t * (v.shape == 2 ? 0.6 : 3.0));
            mix[first + i] += v.gain * env * oscillator(v.shape, v.hz * t);
        }
    }

    // One generator serves all the drums in turn, so adding or moving a hit changes the noise of
    // those after it.
    Noise noise;
    const int steps = kStepsPerBar * kBars;
    for (int s = 0; s < steps; ++s) {
        const auto first = static_cast<std::size_t>(s * step * rate);
        // A snare step is also a kick step (4, 12 and so on), while hats fall between them on the
        // odd steps.
        const bool kick = s % 4 == 0, snare = s % 8 == 4, hat = s % 2 == 1;
        for (std::size_t i = 0; i < static_cast<std::size_t>(step * 2 * rate) && first + i < mix.size(); ++i) {
            const double t = static_cast<double>(i) / rate;
            double d = 0.0;
            // The phase is the integral of a falling pitch: the kick starts at 110 Hz and sinks
            // towards 50 Hz. Multiplying the changing pitch by t instead would bend it wrongly.
            if (kick)
                d += 0.5 * std::sin(2 * kPi * (50.0 * t + 60.0 * (1.0 - std::exp(-t * 30.0)) / 30.0)) *
                     std::exp(-t * 9.0);
            if (snare) d += (0.18 * noise.next() + 0.1 * std::sin(2 * kPi * 190.0 * t)) * std::exp(-t * 18.0);
            if (hat && t < 0.05) d += 0.05 * noise.next() * std::exp(-t * 70.0);
            mix[first + i] += d;
        }
    }

    // Notes that ring past the end fold back onto the start: the loop is seamless.
    for (std::size_t i = 0; i < tail; ++i) mix[i] += mix[count + i];
    // The surplus can go only after the fold, and the peak is taken later still because folding
    // can raise the level at the start.
    mix.resize(count);
    std::vector<std::int16_t> out(count);
    // Starting above zero keeps the division below defined for a silent mix.
    double peak = 1e-9;
    for (double m : mix) peak = std::max(peak, std::abs(m));
    const double scale = 0.8 / peak;
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<std::int16_t>(std::lround(std::clamp(mix[i] * scale, -1.0, 1.0) * 32767.0));
    return out;
}

bool writeWav(const std::filesystem::path& file, const std::vector<std::int16_t>& samples, int rate) {
    std::ofstream out(file, std::ios::binary);
    if (!out) return false;
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 header bytes less 8 is 36, so 1323000
    // bytes of samples give 1323036.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(bytes));
    return static_cast<bool>(out);
}

}  // namespace engine
