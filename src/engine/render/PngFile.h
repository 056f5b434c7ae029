#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

// RGBA pictures as PNG files, rows top first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    const std::uint8_t* at(int x, int y) const {
        return &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
    }
};

// Turns the rows upside down (GL keeps the bottom row first).
void flipRows(std::vector<std::uint8_t>& rgba, int width, int height);

// How the rows are packed: Zlib, zlib at its fastest, for pictures to keep (the game's own, whose
// files it reads back fastest); Runs, copies of the row above and of the pixel before, for
// screenshots: written in about a fifth of the time, in a file of about the same size.
enum class PngPacking { Zlib, Runs };

// `bottomRowFirst`: the picture's rows run from the bottom up, as GL reads them.
bool savePng(const std::filesystem::path& file, const Picture& picture, PngPacking packing = PngPacking::Zlib,
             bool bottomRowFirst = false);
// An empty picture, with the reason in `problem` when given, when the file is missing or not a
// PNG picture. Rows top first, or bottom first as GL takes them.
Picture loadPng(const std::filesystem::path& file, std::string* problem = nullptr, bool bottomRowFirst = false);

}  // namespace engine
