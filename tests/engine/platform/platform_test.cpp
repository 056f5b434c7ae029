// The platform of a run: without a window it opens nothing of SDL's, and the window, its renderer,
// the sound device and the event pump come and go as one pair.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "engine/audio/Audio.h"
#include "engine/run/Engine.h"
#include "engine/run/Platform.h"
#include "engine/sceneloading/SceneManager.h"
#include "engine/widgets/UiInput.h"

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

}  // namespace
