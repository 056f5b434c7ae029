// A match in play drawn off screen, against the picture of the same seeded frame kept in
// tests/data: the renderer's shortcuts (what it leaves out, what it computes once a vertex
// instead of once a pixel) must leave the picture as it was.
//
// When the match scene's content changes on purpose (the camera, the looks of the island or the
// display), the kept picture is renewed from the same frame with
//     BUMPER_RENEW_PICTURES=1 build/release/tests/test_scene --gtest_filter='MatchPicture*'
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/draw/Renderer.h"
#include "engine/platform/Window.h"
#include "engine/render/PngFile.h"
#include "engine/run/Engine.h"
#include "engine/run/Platform.h"
#include "match/GameController.h"
#include "support/MatchFixture.h"

namespace {

constexpr glm::ivec2 kSize{480, 270};
// How far the picture may be from the kept one. Software GL's arithmetic may round a little
// differently on another processor, and an edge may move by a pixel here and there: the mean
// difference over every channel of every pixel stays within a twentieth of a level of 255, and
// at most 0.05 % of the pixels (65 of them) differ by more than 24 levels in a channel. The
// cars' name labels alone are more than that; the sun's shadows are several times more.
constexpr double kMostMeanDifference = 0.05;
constexpr int kFarLevels = 24;
constexpr double kMostFarShare = 0.0005;

struct Difference {
    double mean = 0.0;      // per channel, in levels of 255
    double farShare = 0.0;  // of pixels with a channel more than kFarLevels off
    int most = 0;           // the largest difference of a channel
};

Difference compare(const engine::Picture& a, const engine::Picture& b) {
    Difference d;
    long long sum = 0;
    int far = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            int pixelMost = 0;
            for (int c = 0; c < 3; ++c) {
                const int diff = std::abs(a.at(x, y)[c] - b.at(x, y)[c]);
                sum += diff;
                pixelMost = std::max(pixelMost, diff);
            }
            far += pixelMost > kFarLevels;
            d.most = std::max(d.most, pixelMost);
        }
    const double pixels = static_cast<double>(a.width) * a.height;
    d.mean = static_cast<double>(sum) / (pixels * 3.0);
    d.farShare = far / pixels;
    return d;
}

class MatchPicture : public MatchFixture {
protected:
    // Twelve cars driving on map4 a second and a half after the countdown, drawn for the last
    // ten frames of it so that the trails have their points.
    engine::Picture drawMatchInPlay() {
        GameController::instance().useMapIndex = 3;
        enterMatchScene();
        pressStart();
        runUntilPlaying();
        runSeconds(1.3f);
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        engine::WindowConfig config;
        config.width = kSize.x;
        config.height = kSize.y;
        config.vsync = false;
        engine::Picture shot;
        if (!engine().platform().openWindow(config) || engine().platform().window()->drawableSize() != kSize) {
            ADD_FAILURE() << "no off-screen OpenGL context of " << kSize.x << " x " << kSize.y;
            return shot;
        }
        frames(10);
        shot.width = kSize.x;
        shot.height = kSize.y;
        shot.rgba = engine().platform().renderer()->readPixels(kSize);
        return shot;
    }
};

TEST_F(MatchPicture, AMatchInPlayLooksAsTheKeptPicture) {
    const std::filesystem::path kept = std::filesystem::path(BUMPER_TEST_DATA_DIR) / "scene" / "match_in_play.png";
    const engine::Picture now = drawMatchInPlay();
    ASSERT_FALSE(now.rgba.empty());
    if (std::getenv("BUMPER_RENEW_PICTURES")) {
        std::filesystem::create_directories(kept.parent_path());
        ASSERT_TRUE(engine::savePng(kept, now));
        GTEST_SKIP() << "renewed " << kept;
    }
    std::string problem;
    const engine::Picture before = engine::loadPng(kept, &problem);
    ASSERT_EQ(before.width, kSize.x) << kept << ": " << problem;
    ASSERT_EQ(before.height, kSize.y);
    const Difference d = compare(now, before);
    const bool same = d.mean <= kMostMeanDifference && d.farShare <= kMostFarShare;
    if (!same) {
        const auto drawn = std::filesystem::current_path() / "match_in_play_now.png";
        engine::savePng(drawn, now);
        ADD_FAILURE() << "the picture moved from " << kept << " (the frame drawn now is " << drawn
                      << "): mean difference " << d.mean << " levels, " << d.farShare * 100.0
                      << " % of the pixels more than " << kFarLevels << " levels off, at most " << d.most;
    }
}

}  // namespace
