#pragma once

#include <memory>
#include <string>

#include <glm/vec2.hpp>

namespace engine {

struct WindowConfig {
    std::string title = "Bumper Island";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    bool resizable = true;
    // The picture is only read back (a screenshot): where no window with GL can be had on the
    // display, it may be drawn off screen instead.
    bool mayDrawOffscreen = false;
};

// The game's window with its OpenGL 3.3 core context, ES 3.0 in the browser (render/Gl.h). On the
// desktop GL functions come through libepoxy, which works both under X11 and with SDL's offscreen
// EGL driver. High-DPI aware: sizes and pointer positions are in drawable pixels.
class Window {
public:
    // Null, after one error line, when no window or context can be had.
    static std::unique_ptr<Window> open(const WindowConfig& config);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    glm::ivec2 drawableSize() const;
    glm::ivec2 windowSize() const;
    // Drawable pixels per window coordinate (2 on a typical high-DPI screen).
    glm::vec2 pixelScale() const;
    void swap();
    // Whether swap() waits for the display (some drivers, Xvfb's among them, cannot).
    bool vsyncActive() const;
    void setFullscreen(bool on);
    bool fullscreen() const { return fullscreen_; }
    void toggleFullscreen() { setFullscreen(!fullscreen_); }
    // The SDL window, for the event pump of the platform glue.
    void* handle() const { return window_; }

private:
    Window() = default;
    static std::unique_ptr<Window> tryOpen(const WindowConfig& config, std::string& problem);
    void* window_ = nullptr;
    void* context_ = nullptr;
    bool fullscreen_ = false;
};

}  // namespace engine
