#pragma once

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
// may record it. Returns the process exit code.
int runWindowed(Engine& engine, const WindowedRun& run);

// Runs the engine without a window, 1/60 s a frame and as fast as it goes, for `frames` frames or
// until beforeFrame ends the run: each frame the notional screen (the widgets' screen size) to
// the input feed, then the frame between the hooks. The settings store is saved at the end.
void runHeadless(Engine& engine, const HeadlessRun& run);

}  // namespace engine
