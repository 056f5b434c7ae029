#pragma once

#include <memory>

#include "engine/audio/Audio.h"
#include "engine/input/Gestures.h"
#include "engine/input/InputRecording.h"
#include "engine/platform/HostBridge.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/TextRasterizer.h"
#include "engine/sceneloading/SceneManager.h"
#include "engine/settings/Settings.h"
#include "engine/widgets/UiInput.h"

namespace engine {

class Engine;
class Renderer;

// The services of one run, made and dropped in one fixed order by the engine that owns them,
// and while it is open the window with its renderer, sound device and event pump. Without a
// window nothing of SDL's video or audio is opened (tests, headless runs, benchmarks).
//
// The services are built in this order and go in the reverse one: the settings store (what goes
// later may still write to it), the scene events, the render world, the text rasterizer, the
// sound, the gesture service, the widgets' input and the input feed that reaches both.
class Platform {
public:
    explicit Platform(Engine& engine);
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    Settings& settings() { return settings_; }
    SceneEvents& sceneEvents() { return sceneEvents_; }
    RenderWorld& renderWorld() { return renderWorld_; }
    TextRasterizer& text() { return text_; }
    Audio& audio() { return audio_; }
    Gestures& gestures() { return gestures_; }
    UiInput& ui() { return ui_; }
    InputFeed& input() { return input_; }
    // The bridge into the host the game runs in: the one installed (a phone's, or a test's
    // recording one), or the desktop's. Installing null puts the desktop's back.
    HostBridge& host() { return installedHost_ ? *installedHost_ : desktopHost_; }
    void installHost(HostBridge* bridge) { installedHost_ = bridge; }

    // Opens the window, its renderer, the sound device and the event pump together, as one pair
    // with closeWindow(). False, after one error line, when no window or GL context can be had;
    // nothing stays open then. While it is open, the engine's frames are drawn.
    bool openWindow(const WindowConfig& config);
    void closeWindow();
    bool hasWindow() const { return static_cast<bool>(session_); }
    Window* window();
    Renderer* renderer();

    // The window's events since the last pump to the input feed, and the drawable size with them;
    // with `wait`, sleeps up to a tenth of a second for the first one.
    void pump(bool wait);
    // The player closed the window or pressed Escape.
    bool quitRequested() const;
    // The window has lost the focus or the app is in the background.
    bool paused() const;
    // The world into the window's back buffer; nothing without a window.
    void draw();
    void swap();

private:
    struct Session;

    Engine& engine_;
    Settings settings_;
    SceneEvents sceneEvents_;
    RenderWorld renderWorld_;
    TextRasterizer text_;
    Audio audio_;
    Gestures gestures_;
    UiInput ui_{renderWorld_};
    InputFeed input_{gestures_, ui_};
    DesktopHostBridge desktopHost_;
    HostBridge* installedHost_ = nullptr;
    std::unique_ptr<Session> session_;
};

}  // namespace engine
