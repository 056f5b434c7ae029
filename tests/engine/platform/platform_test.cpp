// The platform of a run: without a window it opens nothing of SDL's, and the window, its renderer,
// the sound device and the event pump come and go as one pair.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/platform/Window.h"
#include "engine/run/Engine.h"
#include "engine/run/Platform.h"
#include "engine/sceneloading/SceneManager.h"
#include "engine/widgets/UiInput.h"

#if defined(__SANITIZE_ADDRESS__)
#define BUMPER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BUMPER_ASAN 1
#endif
#endif

namespace {

constexpr Uint32 kVideoOrSound = SDL_INIT_VIDEO | SDL_INIT_AUDIO;

TEST(Platform, WithoutAWindowARunOpensNoVideoOrSoundAndDrawsNothing) {
    engine::Engine run;
    run.scenes().createScene("Test");
    run.runFrames(3, 0.02f);
    EXPECT_EQ(run.audio().play("sounds/none", 1.0f, false), -1);
    EXPECT_FALSE(run.platform().hasWindow());
    EXPECT_FALSE(run.isDrawing());
    EXPECT_FALSE(run.audio().isOpen());
    EXPECT_EQ(SDL_WasInit(kVideoOrSound), 0u);
}

TEST(Platform, TheWindowItsRendererAndTheSoundOpenAndCloseTogether) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    engine::Engine run;
    engine::Platform& platform = run.platform();
    engine::WindowConfig config;
    config.width = 320;
    config.height = 200;
    config.vsync = false;
    ASSERT_TRUE(platform.openWindow(config)) << "no off-screen OpenGL context";
    EXPECT_NE(platform.renderer(), nullptr);
    EXPECT_TRUE(run.audio().isOpen());
    EXPECT_TRUE(run.isDrawing());
    EXPECT_EQ(run.ui().screenSize(), glm::vec2(320.0f, 200.0f)) << "the widgets lay out on the window from the start";

    platform.closeWindow();
    EXPECT_EQ(platform.window(), nullptr);
    EXPECT_EQ(platform.renderer(), nullptr);
    EXPECT_FALSE(run.audio().isOpen());
    EXPECT_FALSE(run.isDrawing());
    EXPECT_EQ(SDL_WasInit(kVideoOrSound), 0u);
}

// SDL's dummy driver starts but gives no GL window, as an X server without GL or a console's DRM
// device does: a screenshot is drawn off screen then, unless the player named that driver; a
// window to be watched is refused with the reason.
TEST(Window, AScreenshotIsDrawnOffScreenWhereTheDisplayGivesNoGlWindow) {
#if defined(BUMPER_ASAN)
    // Opening, closing and opening SDL's video again leaves what Mesa's unloaded EGL driver keeps
    // in its globals, which LeakSanitizer, reading the heap at exit, calls a leak.
    GTEST_SKIP() << "the video driver is opened and closed three times; the release build runs this";
#endif
    const struct {
        const char* name;
        bool mayDrawOffscreen;
        bool driverNamedByThePlayer;
        bool opens;
    } kCases[] = {
        {"screenshot", true, false, true},
        {"window to watch", false, false, false},
        {"screenshot on the player's driver", true, true, false},
    };
    const char* before = std::getenv("SDL_VIDEODRIVER");
    const std::string kept = before ? before : "";
    for (const auto& c : kCases) {
        if (c.driverNamedByThePlayer) setenv("SDL_VIDEODRIVER", "dummy", 1);
        else unsetenv("SDL_VIDEODRIVER");
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        engine::LogCapture log;
        engine::WindowConfig config;
        config.width = 64;
        config.height = 48;
        config.vsync = false;
        config.mayDrawOffscreen = c.mayDrawOffscreen;
        const auto window = engine::Window::open(config);
        EXPECT_EQ(window != nullptr, c.opens) << c.name;
        if (window) {
            EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen") << c.name;
            EXPECT_EQ(window->drawableSize(), glm::ivec2(64, 48)) << c.name;
            const auto infos = log.infos();
            EXPECT_TRUE(std::any_of(infos.begin(), infos.end(),
                                    [](const std::string& l) { return l.ends_with("; drawing off screen instead"); }))
                << c.name << ": a line tells why";
        } else {
            EXPECT_EQ(log.errors().size(), 1u) << c.name << ": one line with the reason";
        }
    }
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (before) setenv("SDL_VIDEODRIVER", kept.c_str(), 1);
    else unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
