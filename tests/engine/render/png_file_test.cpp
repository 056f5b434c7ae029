#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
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
};

class PngRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(PngRoundTrip, ThePictureReadBackIsThePictureWritten) {
    const auto file = std::filesystem::temp_directory_path() / ("bumper_png_test_" + GetParam().name + ".png");
    const engine::Picture written = gradient(37, 23, GetParam().alpha);
    ASSERT_TRUE(engine::savePng(file, written));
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
    ASSERT_TRUE(engine::savePng(file, flipped, true));
    EXPECT_EQ(engine::loadPng(file).rgba, written.rgba) << "written bottom row first";
    std::filesystem::remove(file);
}

// Screenshots are opaque and lose nothing without their alpha; a picture with any see-through
// pixel keeps it.
INSTANTIATE_TEST_SUITE_P(Pictures, PngRoundTrip,
                         testing::Values(RoundTrip{"Opaque", 255, 2}, RoundTrip{"OnePixelSeeThrough", 254, 6},
                                         RoundTrip{"OnePixelClear", 0, 6}),
                         NameOfCase());

}  // namespace
