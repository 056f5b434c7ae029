#include "engine/run/GameLoop.h"

#include <algorithm>
#include <chrono>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/core/Log.h"
#include "engine/draw/Renderer.h"
#include "engine/render/PngFile.h"
#include "engine/run/Engine.h"
#include "engine/run/Platform.h"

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

bool WindowedLoop::open() {
    Platform& platform = engine_.platform();
    if (!platform.openWindow(run_.window)) return false;
    pace_ = run_.window.vsync && !platform.window()->vsyncActive();
    last_ = Clock::now();
    return true;
}

bool WindowedLoop::turn(bool mayWait) {
    Platform& platform = engine_.platform();
    if (run_.frames >= 0 && frame_ >= run_.frames) return false;
    platform.pump(mayWait && platform.paused());
    if (platform.quitRequested()) return false;
    const auto now = Clock::now();
    const float elapsed = std::chrono::duration<float>(now - last_).count();
    last_ = now;
    // While the window is away game time stands still; the picture is only kept up to date.
    const bool advance = !platform.paused() || run_.frames >= 0;
    // A run that ends itself (its matches are played) still leaves its screenshot.
    const bool ends =
        advance &&
        !runHookedFrame(engine_, run_, run_.fixedFrameTime ? kFixedFrame : std::clamp(elapsed, 0.0f, kLongestFrame));
    if (advance && !ends) ++frame_;
    platform.draw();
    const bool lastFrame = ends || frame_ == run_.frames;
    if (advance && run_.screenshot && lastFrame && !writeScreenshot(platform, *run_.screenshot)) code_ = 1;
    platform.swap();
    if (ends) return false;
    if (mayWait && advance && pace_) std::this_thread::sleep_until(now + kPacedFrame);
    return true;
}

int WindowedLoop::close() {
    engine_.platform().closeWindow();
    return code_;
}

#ifdef __EMSCRIPTEN__
// The browser calls one turn a frame; main's objects stay as they are meanwhile, for main never
// returns to it.
int runWindowed(Engine& engine, const WindowedRun& run) {
    auto* loop = new WindowedLoop(engine, run);
    if (!loop->open()) return run.finish ? run.finish(1) : 1;
    emscripten_set_main_loop_arg(
        [](void* arg) {
            auto* loop = static_cast<WindowedLoop*>(arg);
            const double start = emscripten_get_now();
            const bool more = loop->turn(false);
            // The game's own work of the frame, for the page to measure.
            EM_ASM(
                {
                    if (Module.bumperTurn) Module.bumperTurn($0);
                },
                emscripten_get_now() - start);
            if (more) return;
            emscripten_cancel_main_loop();
            const int code = loop->close();
            const int result = loop->run().finish ? loop->run().finish(code) : code;
            delete loop;
            emscripten_force_exit(result);
        },
        loop, 0, true);
    return 0;
}
#else
int runWindowed(Engine& engine, const WindowedRun& run) {
    WindowedLoop loop(engine, run);
    if (!loop.open()) return run.finish ? run.finish(1) : 1;
    while (loop.turn(true)) {
    }
    const int code = loop.close();
    return run.finish ? run.finish(code) : code;
}
#endif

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
