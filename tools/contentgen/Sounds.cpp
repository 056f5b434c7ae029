// The sound effects, made by code: a few sine and noise voices with soft envelopes each, kept
// short and rounded (no hard edges, little above 5 kHz), and each brought to a peak below the
// music's so that the game mixes them under it.
#include "Sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/MusicSynth.h"

namespace {

namespace fs = std::filesystem;

// The sound device's rate, so that the mixer plays the effects without resampling.
constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979;

// Deterministic noise, so that every build makes the same sounds.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed) {}
    double next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<double>(state_ >> 8) / static_cast<double>(1u << 23) - 1.0;
    }

private:
    std::uint32_t state_;
};

// A sound being built: samples in floating point, added to by voices.
class Sound {
public:
    explicit Sound(double seconds) : samples_(static_cast<std::size_t>(seconds * kRate), 0.0) {}

    double seconds() const { return static_cast<double>(samples_.size()) / kRate; }

    // Adds, from `start` seconds for `length` seconds, what `voice` gives at each time since its
    // own start.
    void add(double start, double length, const std::function<double(double)>& voice) {
        const auto first = static_cast<std::size_t>(start * kRate);
        const auto count = static_cast<std::size_t>(length * kRate);
        for (std::size_t i = 0; i < count && first + i < samples_.size(); ++i)
            samples_[first + i] += voice(static_cast<double>(i) / kRate);
    }

    // A one-pole low-pass over everything added so far: rounds off what is harsh.
    void soften(double cutoffHz) {
        const double a = 1.0 - std::exp(-2.0 * kPi * cutoffHz / kRate);
        double y = 0.0;
        for (double& s : samples_) s = y += a * (s - y);
    }

    // Fades in and out at the very ends (no click), then scales to the peak asked for.
    std::vector<std::int16_t> finish(double peak) {
        const std::size_t fadeIn = kRate / 500, fadeOut = kRate / 100;
        const std::size_t n = samples_.size();
        for (std::size_t i = 0; i < std::min(fadeIn, n); ++i) samples_[i] *= static_cast<double>(i) / fadeIn;
        for (std::size_t i = 0; i < std::min(fadeOut, n); ++i) samples_[n - 1 - i] *= static_cast<double>(i) / fadeOut;
        double loudest = 1e-9;
        for (double s : samples_) loudest = std::max(loudest, std::abs(s));
        std::vector<std::int16_t> out(n);
        for (std::size_t i = 0; i < n; ++i)
            out[i] = static_cast<std::int16_t>(std::lround(samples_[i] / loudest * peak * 32767.0));
        return out;
    }

private:
    std::vector<double> samples_;
};

double noteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Rises over `attack` seconds, then dies away at `decay` per second.
double envelope(double t, double attack, double decay) { return std::min(1.0, t / attack) * std::exp(-t * decay); }

// A sine whose pitch slides exponentially from `from` to `to` Hz with the time constant `glide`;
// the phase is the integral of that pitch, so the slide is smooth.
double slide(double t, double from, double to, double glide) {
    const double phase = to * t + (from - to) * glide * (1.0 - std::exp(-t / glide));
    return std::sin(2.0 * kPi * phase);
}

// A soft square: a few odd harmonics, falling off fast, so it sounds round rather than buzzing.
double softSquare(double phase) {
    return std::sin(2 * kPi * phase) + std::sin(6 * kPi * phase) / 5.0 + std::sin(10 * kPi * phase) / 12.0;
}

// Noise through a resonant band-pass (a state-variable filter) whose centre moves with time.
class BandNoise {
public:
    BandNoise(std::uint32_t seed, double q) : noise_(seed), damping_(1.0 / q) {}
    double next(double centreHz) {
        const double f = 2.0 * std::sin(kPi * std::min(centreHz, kRate / 6.0) / kRate);
        low_ += f * band_;
        const double high = noise_.next() - low_ - damping_ * band_;
        band_ += f * high;
        return band_;
    }

private:
    Noise noise_;
    double damping_;
    double low_ = 0.0, band_ = 0.0;
};

// A rubber bumper meeting another: a low thud that drops in pitch, and on top of it a hollow
// knock in the middle of the range, which is what a phone's small speaker can play.
std::vector<std::int16_t> bump() {
    Sound s(0.3);
    s.add(0, 0.3, [](double t) { return slide(t, 200, 70, 0.05) * envelope(t, 0.002, 14); });
    s.add(0, 0.15, [](double t) { return 0.7 * slide(t, 520, 280, 0.03) * envelope(t, 0.001, 30); });
    BandNoise knock(11, 2.0);
    s.add(0, 0.06, [&](double t) { return 0.9 * knock.next(1100) * envelope(t, 0.001, 70); });
    s.soften(2800);
    return s.finish(0.55);
}

// A car dropping into the water: a low plop, the rush of spray falling from high to low, and a
// few drops after it.
std::vector<std::int16_t> splash() {
    Sound s(0.9);
    s.add(0, 0.15, [](double t) { return 0.8 * slide(t, 260, 90, 0.04) * envelope(t, 0.003, 22); });
    BandNoise spray(23, 1.2);
    s.add(0.01, 0.85,
          [&](double t) { return 1.4 * spray.next(1800 * std::exp(-t * 2.2) + 350) * envelope(t, 0.02, 4.5); });
    const double drops[][2] = {{0.28, 1300}, {0.37, 1750}, {0.46, 1500}, {0.58, 2000}, {0.66, 1650}};
    for (const auto& drop : drops)
        s.add(drop[0], 0.08,
              [hz = drop[1]](double t) { return 0.25 * slide(t, hz * 0.7, hz, 0.015) * envelope(t, 0.002, 45); });
    s.soften(4500);
    return s.finish(0.5);
}

// A cartoon hen: two short clucks, each a nasal pulse that jumps up and falls back.
std::vector<std::int16_t> chicken() {
    Sound s(0.36);
    for (const double at : {0.0, 0.13}) {
        const double high = at == 0.0 ? 900 : 1050;
        s.add(at, 0.11, [high](double t) {
            const double hz = 560 + (high - 560) * std::sin(kPi * std::min(t / 0.09, 1.0));
            const double phase = hz * t;
            const double buzz = softSquare(phase) + 0.5 * std::sin(2 * kPi * 2 * phase);
            return buzz * std::min(1.0, t / 0.006) * std::max(0.0, 1.0 - t / 0.11);
        });
    }
    s.add(0.27, 0.09, [](double t) { return 0.3 * slide(t, 700, 1400, 0.02) * envelope(t, 0.002, 35); });
    s.soften(3200);
    return s.finish(0.42);
}

// The oil boost: a rising zoom with a breath of air behind it.
std::vector<std::int16_t> oil() {
    Sound s(0.5);
    s.add(0, 0.48, [](double t) {
        const double phase = 180 * t + 700 * t * t * 1.4;  // pitch from 180 Hz up to about 850 Hz
        return (0.7 * softSquare(phase) + 0.4 * std::sin(2 * kPi * 2 * phase)) * std::min(1.0, t / 0.03) *
               std::max(0.0, 1.0 - t / 0.48);
    });
    BandNoise air(37, 0.8);
    s.add(0, 0.45, [&](double t) { return 0.6 * air.next(800 + 2600 * t) * std::sin(kPi * t / 0.45); });
    s.soften(3500);
    return s.finish(0.42);
}

// Ice: a glassy shimmer, bell partials of a high C major chord struck one after another.
std::vector<std::int16_t> ice() {
    Sound s(0.8);
    const int notes[] = {84, 88, 91, 96};
    for (int i = 0; i < 4; ++i) {
        const double hz = noteHz(notes[i]);
        s.add(0.045 * i, 0.8 - 0.045 * i, [hz](double t) {
            // A bell's partials are not whole multiples; the upper one dies first.
            return (std::sin(2 * kPi * hz * t) + 0.3 * std::sin(2 * kPi * hz * 2.76 * t) * std::exp(-t * 12)) *
                   envelope(t, 0.002, 6.5);
        });
    }
    s.soften(6000);
    return s.finish(0.3);
}

// Fog: a soft, low breath that swells and fades, with two slightly apart tones under it.
std::vector<std::int16_t> fog() {
    Sound s(1.0);
    BandNoise breath(41, 0.7);
    s.add(0, 1.0, [&](double t) { return breath.next(500 - 200 * t) * std::sin(kPi * t); });
    for (const double hz : {110.0, 111.8})
        s.add(0, 1.0, [hz](double t) { return 0.25 * std::sin(2 * kPi * hz * t) * std::sin(kPi * t); });
    s.soften(1800);
    return s.finish(0.35);
}

// A door: a warble that climbs away, as if the car were drawn through.
std::vector<std::int16_t> door() {
    Sound s(0.55);
    constexpr double kStartHz = 260, kClimb = 2.8, kWarbleHz = 14;
    for (const double octave : {1.0, 2.0}) {
        s.add(0, 0.55, [octave](double t) {
            const double climb = kStartHz * octave * (std::exp(t * kClimb) - 1.0) / kClimb;
            const double warble = 0.3 * std::sin(2 * kPi * kWarbleHz * t);
            const double amp = (octave == 1.0 ? 1.0 : 0.4) * std::min(1.0, t / 0.04) * std::max(0.0, 1.0 - t / 0.55);
            return amp * std::sin(2 * kPi * (climb + warble));
        });
    }
    s.soften(4000);
    return s.finish(0.4);
}

// A countdown beep, round and short.
std::vector<std::int16_t> tick() {
    Sound s(0.16);
    const double hz = noteHz(81);
    s.add(0, 0.16, [hz](double t) {
        return (std::sin(2 * kPi * hz * t) + 0.15 * std::sin(4 * kPi * hz * t)) * envelope(t, 0.004, 18);
    });
    return s.finish(0.4);
}

// The start: the beep an octave up, longer and brighter.
std::vector<std::int16_t> go() {
    Sound s(0.5);
    const double hz = noteHz(93);
    s.add(0, 0.5, [hz](double t) {
        return (std::sin(2 * kPi * hz * t) + 0.15 * std::sin(4 * kPi * hz * t) + 0.05 * std::sin(6 * kPi * hz * t)) *
               envelope(t, 0.004, 5.5);
    });
    return s.finish(0.42);
}

// A win: a quick climb up the C major chord, in the music's key, onto a held chord.
std::vector<std::int16_t> win() {
    Sound s(1.3);
    const int climb[] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i) {
        const double hz = noteHz(climb[i]);
        s.add(0.09 * i, 0.2, [hz](double t) { return 0.6 * softSquare(hz * t) * envelope(t, 0.004, 9); });
    }
    for (const int note : {72, 76, 79, 84}) {
        const double hz = noteHz(note);
        s.add(0.38, 0.9, [hz](double t) {
            const double vibrato = 1.0 + 0.004 * std::sin(2 * kPi * 5.5 * t) * std::min(1.0, t / 0.3);
            return 0.4 * softSquare(hz * vibrato * t) * envelope(t, 0.01, 2.6) * std::max(0.0, 1.0 - t / 0.9);
        });
    }
    s.soften(3500);
    return s.finish(0.5);
}

// A loss: four notes falling by half steps, the last one long and wobbling.
std::vector<std::int16_t> lose() {
    Sound s(1.5);
    const int fall[] = {67, 66, 65, 64};
    for (int i = 0; i < 4; ++i) {
        const double hz = noteHz(fall[i]);
        const double length = i < 3 ? 0.26 : 0.7;
        s.add(0.27 * i, length, [hz, length, last = i == 3](double t) {
            const double wobble = last ? 1.0 + 0.012 * std::sin(2 * kPi * 6 * t) * std::min(1.0, t / 0.2) : 1.0;
            return softSquare(hz * wobble * t) * std::min(1.0, t / 0.015) * std::max(0.0, 1.0 - t / length);
        });
    }
    s.soften(1600);
    return s.finish(0.3);
}

// A button: a small soft tap.
std::vector<std::int16_t> click() {
    Sound s(0.06);
    s.add(0, 0.06, [](double t) { return slide(t, 1500, 700, 0.01) * envelope(t, 0.001, 70); });
    s.soften(5000);
    return s.finish(0.3);
}

}  // namespace

bool soundEffects(const fs::path& out) {
    const std::pair<const char*, std::vector<std::int16_t> (*)()> effects[] = {
        {"bump", bump}, {"splash", splash}, {"chicken", chicken}, {"oil", oil}, {"ice", ice},   {"fog", fog},
        {"door", door}, {"tick", tick},     {"go", go},           {"win", win}, {"lose", lose}, {"click", click}};
    fs::create_directories(out / "audio");
    bool ok = true;
    for (const auto& [name, make] : effects) {
        const fs::path file = out / "audio" / (std::string(name) + ".wav");
        const bool written = engine::writeWav(file, make(), kRate);
        if (!written) std::fprintf(stderr, "contentgen: cannot write %s\n", file.string().c_str());
        ok &= written;
    }
    return ok;
}
