// Pictures stay loaded while they are drawn and go some seconds after they were last drawn.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/draw/private/TextureCache.h"
#include "support/OffscreenRender.h"

namespace {

TEST_F(OffscreenRender, APictureNotDrawnForTenSecondsIsLetGoAndLoadedAgainWhenDrawn) {
    engine::LogCapture log;
    engine::TextureCache cache;
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            cache.get(engine().assets(), "art/Textures/car1");
            cache.endFrame();
        }
    };
    EXPECT_NE(cache.get(engine().assets(), "art/Textures/car2"), 0u);
    // Only car1 is asked for in these frames, so car2 alone grows old: after 500 frames both are
    // loaded, after 500 + 200 = 700 just car1. The loop does not wait, so the age has to come from
    // the endFrame calls and not from real seconds.
    frames(500);
    EXPECT_EQ(cache.loaded(), 2u) << "car2 went before its time";
    frames(200);
    EXPECT_EQ(cache.loaded(), 1u) << "car2 is kept though not drawn for 700 frames";
    EXPECT_NE(cache.get(engine().assets(), "art/Textures/car2"), 0u);
    EXPECT_EQ(cache.loaded(), 2u);
    EXPECT_TRUE(log.errors().empty());
}

}  // namespace
