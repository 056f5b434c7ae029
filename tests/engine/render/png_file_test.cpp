#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/render/PngFile.h"
#include "support/CaseNames.h"

namespace {

// A picture whose rows and channels all differ, so that a swapped row or channel shows.
engine::Picture gradient(int width, int height, std::uint8_t alpha) {
    engine::Picture p{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.rgba.insert(p.rgba.end(), {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 11),
                                         static_cast<std::uint8_t>(x * y),
                                         static_cast<std::uint8_t>(x == 1 && y == 2 ? alpha : 255)});
    return p;
}

// The colour type in the file's header: 2 for RGB, 6 for RGBA.
int colourType(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    char header[26] = {};
    in.read(header, sizeof header);
    return header[25];
}

struct RoundTrip {
    std::string name;
    std::uint8_t alpha;  // of one pixel; the others are opaque
    int colourType;
    engine::PngPacking packing;
};

class PngRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(PngRoundTrip, ThePictureReadBackIsThePictureWritten) {
    const auto file = std::filesystem::temp_directory_path() / ("bumper_png_test_" + GetParam().name + ".png");
    const engine::Picture written = gradient(37, 23, GetParam().alpha);
    ASSERT_TRUE(engine::savePng(file, written, GetParam().packing));
    EXPECT_EQ(colourType(file), GetParam().colourType);
    std::string problem;
    const engine::Picture read = engine::loadPng(file, &problem);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(read.width, written.width);
    EXPECT_EQ(read.height, written.height);
    EXPECT_EQ(read.rgba, written.rgba);
    engine::Picture flipped = written;
    engine::flipRows(flipped.rgba, flipped.width, flipped.height);
    EXPECT_EQ(engine::loadPng(file, nullptr, true).rgba, flipped.rgba) << "bottom row first";
    ASSERT_TRUE(engine::savePng(file, flipped, GetParam().packing, true));
    EXPECT_EQ(engine::loadPng(file).rgba, written.rgba) << "written bottom row first";
    std::filesystem::remove(file);
}

// Screenshots are opaque and lose nothing without their alpha; a picture with any see-through
// pixel keeps it. Either packing gives the picture back.
INSTANTIATE_TEST_SUITE_P(Pictures, PngRoundTrip,
                         testing::Values(RoundTrip{"Opaque", 255, 2, engine::PngPacking::Zlib},
                                         RoundTrip{"OnePixelSeeThrough", 254, 6, engine::PngPacking::Zlib},
                                         RoundTrip{"OnePixelClear", 0, 6, engine::PngPacking::Zlib},
                                         RoundTrip{"OpaqueInRuns", 255, 2, engine::PngPacking::Runs},
                                         RoundTrip{"SeeThroughInRuns", 0, 6, engine::PngPacking::Runs}),
                         NameOfCase());

// A screenshot is mostly runs of one byte, packed as copies of the byte before: runs longer than
// one copy can be, across rows, and broken by a single pixel.
TEST(PngFile, RunsOfOneColourComeBackWhole) {
    const auto file = std::filesystem::temp_directory_path() / "bumper_png_test_runs.png";
    engine::Picture flat{300, 40, {}};
    for (int i = 0; i < flat.width * flat.height; ++i) flat.rgba.insert(flat.rgba.end(), {63, 159, 255, 255});
    flat.rgba[(17 * 300 + 123) * 4 + 1] = 0;
    ASSERT_TRUE(engine::savePng(file, flat, engine::PngPacking::Runs));
    EXPECT_EQ(engine::loadPng(file).rgba, flat.rgba);
    EXPECT_LT(std::filesystem::file_size(file), 2000u) << "the runs are not packed";
    std::filesystem::remove(file);
}

// Screenshots are packed as copies of the row above and of the pixel before, or as the bytes
// themselves: each way, and a picture too wide for a copy of the row above, comes back whole.
TEST(PngFile, PicturesPackedInRunsComeBackWhole) {
    const auto noise = [](int x, int y) { return static_cast<std::uint8_t>((x * 2654435761u + y * 40503u) >> 13); };
    const struct {
        const char* name;
        int width, height;
        bool seeThrough;
        std::uint8_t (*value)(int x, int y);
    } kPictures[] = {
        {"noise", 61, 17, false, +noise},
        {"noise with alpha", 33, 9, true, +noise},
        {"one column", 1, 50, false, [](int, int y) { return static_cast<std::uint8_t>(y / 7); }},
        {"one row", 500, 1, true, [](int x, int) { return static_cast<std::uint8_t>(x / 90); }},
        {"stripes", 97, 31, false, [](int x, int y) { return static_cast<std::uint8_t>((x / 5 + y / 3) % 2 * 200); }},
        {"too wide to copy a row", 8300, 3, true, [](int x, int y) { return static_cast<std::uint8_t>(x / 300 + y); }},
    };
    const auto file = std::filesystem::temp_directory_path() / "bumper_png_test_packed_runs.png";
    for (const auto& c : kPictures) {
        engine::Picture p{c.width, c.height, {}};
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const std::uint8_t v = c.value(x, y);
                p.rgba.insert(p.rgba.end(), {v, static_cast<std::uint8_t>(v ^ 0x5a), static_cast<std::uint8_t>(y),
                                             c.seeThrough ? static_cast<std::uint8_t>(v | 1) : std::uint8_t{255}});
            }
        ASSERT_TRUE(engine::savePng(file, p, engine::PngPacking::Runs)) << c.name;
        std::string problem;
        EXPECT_EQ(engine::loadPng(file, &problem).rgba, p.rgba) << c.name << " " << problem;
    }
    std::filesystem::remove(file);
}

// A file that is not a whole PNG picture gives an empty one and the reason, whatever is wrong.
TEST(PngFile, ABrokenFileGivesNoPictureAndSaysWhy) {
    const auto dir = std::filesystem::temp_directory_path();
    const auto good = dir / "bumper_png_test_good.png";
    ASSERT_TRUE(engine::savePng(good, gradient(64, 48, 255)));
    std::ifstream in(good, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string flipped = bytes;
    flipped[bytes.size() / 2] = static_cast<char>(~flipped[bytes.size() / 2]);  // inside the packed rows
    const struct {
        const char* name;
        std::string content;
    } kBroken[] = {
        {"text", "not a picture"}, {"cut short", bytes.substr(0, bytes.size() / 2)}, {"one byte changed", flipped}};
    for (const auto& broken : kBroken) {
        const auto file = dir / "bumper_png_test_broken.png";
        std::ofstream(file, std::ios::binary) << broken.content;
        std::string problem;
        const engine::Picture p = engine::loadPng(file, &problem);
        EXPECT_EQ(p.width, 0) << broken.name;
        EXPECT_TRUE(p.rgba.empty()) << broken.name;
        EXPECT_NE(problem, "") << broken.name;
        std::filesystem::remove(file);
    }
    std::string problem;
    EXPECT_TRUE(engine::loadPng(dir / "bumper_png_test_none.png", &problem).rgba.empty());
    EXPECT_NE(problem, "");
    std::filesystem::remove(good);
}

}  // namespace
