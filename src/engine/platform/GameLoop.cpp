#include "engine/platform/GameLoop.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/render/PngFile.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

constexpr float kFixedFrame = 1.0f / 60.0f;
// A frame that took longer (a breakpoint, a dragged window) counts as this long.
constexpr float kLongestFrame = 0.1f;
// Without vsync a window would draw as fast as it can and take every core; it keeps to this.
constexpr auto kPacedFrame = std::chrono::microseconds(16667);

bool writeScreenshot(Platform& platform, const std::string& path) {
    const glm::ivec2 size = platform.window()->drawableSize();
    // Rows as GL reads them, bottom first: the writer takes them so, which saves turning them over.
    Picture p{size.x, size.y, platform.renderer()->readPixels(size, true)};
    if (!savePng(path, p, PngPacking::Runs, true)) {
        log::error(path + ": cannot write the screenshot");
        return false;
    }
    log::info("screenshot written to " + path);
    return true;
}

}  // namespace

bool runHookedFrame(Engine& engine, const FrameHooks& hooks, float frameTime) {
    if (hooks.beforeFrame && !hooks.beforeFrame()) return false;
    engine.gestures().tick();
    engine.frame(frameTime);
    if (hooks.afterFrame) hooks.afterFrame();
    return true;
}

int runWindowed(Engine& engine, const WindowedRun& run) {
    Platform& platform = engine.platform();
    if (!platform.openWindow(run.window)) return 1;
    using Clock = std::chrono::steady_clock;
    const bool pace = run.window.vsync && !platform.window()->vsyncActive();
    int code = 0;
    auto last = Clock::now();
    for (int frame = 0; run.frames < 0 || frame < run.frames;) {
        platform.pump(platform.paused());
        if (platform.quitRequested()) break;
        const auto now = Clock::now();
        const float elapsed = std::chrono::duration<float>(now - last).count();
        last = now;
        // While the window is away game time stands still; the picture is only kept up to date.
        const bool advance = !platform.paused() || run.frames >= 0;
        // A run that ends itself (its matches are played) still leaves its screenshot.
        const bool ends =
            advance &&
            !runHookedFrame(engine, run, run.fixedFrameTime ? kFixedFrame : std::clamp(elapsed, 0.0f, kLongestFrame));
        if (advance && !ends) ++frame;
        platform.draw();
        const bool lastFrame = ends || frame == run.frames;
        if (advance && run.screenshot && lastFrame && !writeScreenshot(platform, *run.screenshot)) code = 1;
        platform.swap();
        if (ends) break;
        if (advance && pace) std::this_thread::sleep_until(now + kPacedFrame);
    }
    platform.closeWindow();
    return code;
}

void runHeadless(Engine& engine, const HeadlessRun& run) {
    // The screen is the window's input; here it is the notional one (or the one a replay was
    // recorded on).
    const glm::vec2 screen = engine.ui().screenSize();
    for (int frame = 0; run.frames < 0 || frame < run.frames; ++frame) {
        engine.input().screen(screen);
        if (!runHookedFrame(engine, run, kFixedFrame)) break;
    }
    engine.settings().flush();
}

}  // namespace engine
