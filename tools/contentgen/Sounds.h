#pragma once

#include <filesystem>

// The game's sound effects, synthesised into OUTPUT_DIR/audio as mono WAV files at the sound
// device's rate; false when one cannot be written.
bool soundEffects(const std::filesystem::path& out);
