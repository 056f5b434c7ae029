// Writing a screenshot and reading a picture back, the two picture costs of a cold start
// (`bumper --screenshot x.png --frames 1`). The frame is drawn like the start scene's: a sky,
// an island, a shaded shape and a band of glyph strokes where the title would be.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>

#include "engine/render/PngFile.h"

namespace {

engine::Picture frameLikeTheGame() {
    engine::Picture p;
    p.width = 1280;
    p.height = 720;
    p.rgba.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            std::uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) +
                                        static_cast<std::size_t>(x)) *
                                       4];
            const int dx = x - 640, dy = y - 500;
            const bool island = dx * dx + 3 * dy * dy < 220 * 220;
            const bool shape = x > 700 && x < 820 && y > 440 && y < 560;
            // Strokes of glyphs: bars a few pixels wide with a soft edge.
            const bool band = y > 60 && y < 320 && x > 400 && x < 880;
            const int stroke = ((x / 6) ^ (y / 11)) & 3;
            const auto edge = static_cast<std::uint8_t>(255 - 60 * (x % 6));
            std::uint8_t c[3] = {63, 159, 255};
            if (band && stroke == 0) c[0] = edge, c[1] = static_cast<std::uint8_t>(edge * 0.8), c[2] = 40;
            else if (shape) c[0] = static_cast<std::uint8_t>(200 - (y - 440)), c[1] = 40, c[2] = 40;
            else if (island) c[0] = 100, c[1] = 220, c[2] = 90;
            px[0] = c[0], px[1] = c[1], px[2] = c[2], px[3] = 255;
        }
    return p;
}

const std::filesystem::path kFile = std::filesystem::temp_directory_path() / "bumper_png_bench.png";

void BM_SaveScreenshot(benchmark::State& state) {
    const engine::Picture frame = frameLikeTheGame();
    for (auto _ : state) benchmark::DoNotOptimize(engine::savePng(kFile, frame, engine::PngPacking::Runs));
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(kFile));
}

void BM_LoadPicture(benchmark::State& state) {
    engine::savePng(kFile, frameLikeTheGame());
    for (auto _ : state) benchmark::DoNotOptimize(engine::loadPng(kFile, nullptr, true));
}

}  // namespace

BENCHMARK(BM_SaveScreenshot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPicture)->Unit(benchmark::kMillisecond);
