#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace engine {

// The game's background music, made by code instead of recorded: a short upbeat loop in C major
// (chords I-V-vi-IV, a bass line, an arpeggio and a drum kit) whose end joins its start, so it
// loops without a click. Mono, 16-bit samples.
std::vector<std::int16_t> synthesizeMusicLoop(int sampleRate);

// A mono 16-bit PCM WAV file; false when it cannot be written.
bool writeWav(const std::filesystem::path& file, const std::vector<std::int16_t>& samples, int sampleRate);

}  // namespace engine
