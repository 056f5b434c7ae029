#include "engine/platform/Window.h"

#include <SDL.h>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>
#endif

#include "engine/core/Log.h"

namespace engine {

namespace {

SDL_Window* sdl(void* w) { return static_cast<SDL_Window*>(w); }

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer looks at the heap at exit, after SDL has unloaded the GL driver; what the driver
// kept in its own globals then looks leaked. Sanitizer builds keep every loaded library.
void keepLibrariesLoaded() {
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            if (info->dlpi_name && info->dlpi_name[0])
                static_cast<std::vector<std::string>*>(out)->emplace_back(info->dlpi_name);
            return 0;
        },
        &names);
    for (const std::string& name : names) dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
#else
void keepLibrariesLoaded() {}
#endif

}  // namespace

// One try with the video driver SDL picks (or is told to); on failure, why, and null.
std::unique_ptr<Window> Window::tryOpen(const WindowConfig& config, std::string& problem) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        problem = std::string("no video driver: ") + SDL_GetError();
        return nullptr;
    }
    // The GL of draw/private/Gl.h: desktop GL 3.3 core, or GL ES 3.0 (WebGL2) in the browser.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
#ifdef __EMSCRIPTEN__
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          config.width, config.height, flags);
    if (!window) {
        problem = std::string("cannot open a window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        problem = std::string("no OpenGL 3.3 core (or ES 3.0) context: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    keepLibrariesLoaded();
#ifndef __EMSCRIPTEN__
    // Some drivers (Xvfb's) cannot change the swap interval; that only costs tearing. A page is
    // paced by the browser's frames.
    SDL_GL_SetSwapInterval(config.vsync ? 1 : 0);
#endif
    std::unique_ptr<Window> w(new Window);
    w->window_ = window;
    w->context_ = context;
    w->fullscreen_ = config.fullscreen;
    return w;
}

std::unique_ptr<Window> Window::open(const WindowConfig& config) {
    std::string problem;
    if (auto w = tryOpen(config, problem)) return w;
#ifndef __EMSCRIPTEN__
    // SDL takes the first driver that starts, and an X server without GL, or a console's DRM
    // device, starts but gives no GL window. A picture nobody needs to watch is drawn off screen
    // then, unless the player named the driver.
    if (config.mayDrawOffscreen && !SDL_getenv("SDL_VIDEODRIVER")) {
        log::info("window: " + problem + "; drawing off screen instead");
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (auto w = tryOpen(config, problem)) return w;
    }
#endif
    log::error("window: " + problem);
    return nullptr;
}

Window::~Window() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(sdl(window_));
    // Balances the start in open(); no Window exists unless that start succeeded.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

glm::ivec2 Window::drawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(sdl(window_), &w, &h);
    return {w, h};
}

glm::ivec2 Window::windowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl(window_), &w, &h);
    return {w, h};
}

glm::vec2 Window::pixelScale() const {
    const glm::ivec2 win = windowSize(), px = drawableSize();
    // A window without an area would mean dividing by zero, so its scale counts as 1. Otherwise
    // 2560x1440 pixels over a 1280x720 window give 2 on both axes.
    if (win.x <= 0 || win.y <= 0) return glm::vec2(1.0f);
    return glm::vec2(px) / glm::vec2(win);
}

void Window::swap() { SDL_GL_SwapWindow(sdl(window_)); }

bool Window::vsyncActive() const { return SDL_GL_GetSwapInterval() != 0; }

void Window::setFullscreen(bool on) {
    // The flag changes only when SDL reports success, so after a failure toggleFullscreen() tries
    // the same switch again. The desktop variant keeps the display's resolution.
    if (SDL_SetWindowFullscreen(sdl(window_), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
}

}  // namespace engine
