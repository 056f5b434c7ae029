#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "engine/platform/Window.h"

namespace engine {

class Engine;

// What a run does around each of its frames, the same in the window and without one: before the
// frame's input reaches the game (a replay or the autopilot feeds it there; false ends the run),
// and after the frame.
struct FrameHooks {
    std::function<bool()> beforeFrame;
    std::function<void()> afterFrame;
};

struct WindowedRun : FrameHooks {
    WindowConfig window;
    int frames = -1;                        // -1: until the window is closed
    std::optional<std::string> screenshot;  // PNG of the last frame
    bool fixedFrameTime = false;            // 1/60 s per frame instead of the clock's
    // After the window has closed, given the loop's exit code: the run's.
    std::function<int(int)> finish;
};

struct HeadlessRun : FrameHooks {
    int frames = -1;  // -1: until beforeFrame ends the run
};

// One frame of a run between its hooks: the gestures' tick and the engine's frame. False, with
// no frame run, when beforeFrame ends the run.
bool runHookedFrame(Engine& engine, const FrameHooks& hooks, float frameTime);

// Runs the engine in a window until it is closed or Escape is pressed (or for `frames` frames).
// The platform opens the window and closes it at the end; each turn of the loop pumps its events
// to the widgets and the gesture service, runs a frame, draws it and swaps. Direction keys
// (arrows, WASD), a game controller's left stick and d-pad steer through the gesture service as a
// held swipe; Enter, or the controller's A or Start, clicks the default button unless a text
// field has the keyboard. Controllers may come and go at any time. Game time stands still while
// the window has lost the focus or the app is in the background; the settings store is saved
// then and at the end. Input goes to the game through the input feed (InputRecording.h), which
// may record it. Returns the process exit code. In the browser the loop is the browser's: this
// returns at once, and the page's process ends with the run's code when the run is over.
int runWindowed(Engine& engine, const WindowedRun& run);

// The same loop one turn at a time, for a loop that is not ours: a browser calls `turn` once for
// each of its frames, and the turn never waits.
class WindowedLoop {
public:
    WindowedLoop(Engine& engine, const WindowedRun& run) : engine_(engine), run_(run) {}

    // False, after one error line, when no window can be had.
    bool open();
    // One frame: the events, the game's frame between the run's hooks, the picture and the swap.
    // False once the run is over: the window was closed, the frames are done or beforeFrame said
    // so. With `mayWait` a window in the background sleeps up to a tenth of a second for its next
    // event, and one without vsync keeps to 60 frames a second.
    bool turn(bool mayWait);
    // Closes the window; the exit code.
    int close();
    const WindowedRun& run() const { return run_; }

private:
    using Clock = std::chrono::steady_clock;

    Engine& engine_;
    const WindowedRun& run_;
    Clock::time_point last_;
    int frame_ = 0;
    int code_ = 0;
    bool pace_ = false;
};

// Runs the engine without a window, 1/60 s a frame and as fast as it goes, for `frames` frames or
// until beforeFrame ends the run: each frame the notional screen (the widgets' screen size) to
// the input feed, then the frame between the hooks. The settings store is saved at the end.
void runHeadless(Engine& engine, const HeadlessRun& run);

}  // namespace engine
