#include "engine/platform/GameLoop.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include <SDL.h>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Gestures.h"
#include "engine/render/PngFile.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextRasterizer.h"
#include "engine/settings/Settings.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/UiInput.h"

namespace engine {

namespace {

constexpr float kFixedFrame = 1.0f / 60.0f;
// A frame that took longer (a breakpoint, a dragged window) counts as this long.
constexpr float kLongestFrame = 0.1f;
constexpr int kMouseFinger = 0;
// Without vsync a window would draw as fast as it can and take every core; it keeps to this.
constexpr auto kPacedFrame = std::chrono::microseconds(16667);

// Turns SDL's events into pointer, touch, text and window state for the game.
class EventPump {
public:
    explicit EventPump(Window& window) : window_(window) {
        SDL_StopTextInput();
        Gestures::get().setUiHitTest([](glm::vec2 p) { return UiInput::get().isOverWidget(p); });
        focusConnection_ = UiInput::get().focusChanged.connect([this](InputField*) { updateTextInput(); });
    }
    ~EventPump() {
        UiInput::get().focusChanged.disconnect(focusConnection_);
        Gestures::get().setUiHitTest(nullptr);
        SDL_StopTextInput();
    }
    EventPump(const EventPump&) = delete;
    EventPump& operator=(const EventPump&) = delete;

    bool quit() const { return quit_; }
    bool paused() const { return !focused_ || background_; }

    void pump(bool wait) {
        SDL_Event e;
        if (wait && SDL_WaitEventTimeout(&e, 100)) handle(e);
        while (SDL_PollEvent(&e)) handle(e);
        // A focused field that went away (its page was closed) ends the text input.
        if (textInput_ && !UiInput::get().focused()) updateTextInput();
    }

private:
    // Window coordinates (y down) to drawable pixels (y up).
    glm::vec2 toScreen(float x, float y) const {
        const glm::vec2 scale = window_.pixelScale();
        const glm::vec2 size(window_.drawableSize());
        return {x * scale.x, size.y - y * scale.y};
    }
    // Touch coordinates run 0 to 1 over the window.
    glm::vec2 touchToScreen(float x, float y) const {
        const glm::vec2 size(window_.drawableSize());
        return {x * size.x, (1.0f - y) * size.y};
    }

    int fingerIndex(SDL_FingerID id) {
        if (auto it = fingers_.find(id); it != fingers_.end()) return it->second;
        const int index = static_cast<int>(fingers_.size()) + 1;
        fingers_[id] = index;
        return index;
    }

    void pointerDown(int finger, glm::vec2 p) {
        if (pointer_ < 0) {
            pointer_ = finger;
            UiInput::get().pointerDown(p);
        }
        Gestures::get().touchDown(finger, p);
    }
    void pointerMove(int finger, glm::vec2 p) {
        if (finger == pointer_) UiInput::get().pointerMove(p);
        Gestures::get().touchMove(finger, p);
    }
    void pointerUp(int finger, glm::vec2 p) {
        if (finger == pointer_) {
            pointer_ = -1;
            UiInput::get().pointerUp(p);
        }
        Gestures::get().touchUp(finger, p);
    }

    void setPaused(bool focused, bool background) {
        const bool was = paused();
        focused_ = focused;
        background_ = background;
        // The app may be killed while away: keep the player's choices.
        if (!was && paused()) Settings::get().flush();
    }

    void updateTextInput() {
        const bool want = UiInput::get().focused() != nullptr;
        if (want) {
            const Rect r = UiInput::get().focusedRect();
            const glm::vec2 scale = window_.pixelScale();
            const float h = static_cast<float>(window_.drawableSize().y);
            SDL_Rect rect{static_cast<int>(r.min.x / scale.x), static_cast<int>((h - r.max().y) / scale.y),
                          static_cast<int>(r.size.x / scale.x), static_cast<int>(r.size.y / scale.y)};
            SDL_SetTextInputRect(&rect);
            if (!textInput_) SDL_StartTextInput();
        } else if (textInput_) {
            SDL_StopTextInput();
        }
        textInput_ = want;
    }

    void handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT: quit_ = true; break;
            case SDL_APP_WILLENTERBACKGROUND:
            case SDL_APP_DIDENTERBACKGROUND: setPaused(focused_, true); break;
            case SDL_APP_DIDENTERFOREGROUND: setPaused(focused_, false); break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_LOST: setPaused(false, background_); break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: setPaused(true, background_); break;
                    case SDL_WINDOWEVENT_MINIMIZED: setPaused(focused_, true); break;
                    case SDL_WINDOWEVENT_RESTORED: setPaused(focused_, false); break;
                    default: break;
                }
                break;
            case SDL_KEYDOWN: key(e.key); break;
            case SDL_TEXTINPUT: UiInput::get().textInput(e.text.text); break;
            case SDL_TEXTEDITING: UiInput::get().textEditing(e.edit.text); break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                    pointerDown(kMouseFinger, toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID && (e.motion.state & SDL_BUTTON_LMASK))
                    pointerMove(kMouseFinger, toScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                    pointerUp(kMouseFinger, toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                break;
            case SDL_FINGERDOWN: pointerDown(fingerIndex(e.tfinger.fingerId), touchToScreen(e.tfinger.x, e.tfinger.y)); break;
            case SDL_FINGERMOTION: pointerMove(fingerIndex(e.tfinger.fingerId), touchToScreen(e.tfinger.x, e.tfinger.y)); break;
            case SDL_FINGERUP: {
                const int index = fingerIndex(e.tfinger.fingerId);
                fingers_.erase(e.tfinger.fingerId);
                pointerUp(index, touchToScreen(e.tfinger.x, e.tfinger.y));
                break;
            }
            default: break;
        }
    }

    void key(const SDL_KeyboardEvent& k) {
        const bool alt = (k.keysym.mod & KMOD_ALT) != 0;
        if ((alt && (k.keysym.sym == SDLK_RETURN || k.keysym.sym == SDLK_KP_ENTER)) || k.keysym.sym == SDLK_F11) {
            window_.toggleFullscreen();
            return;
        }
        if (k.keysym.sym == SDLK_BACKSPACE) UiInput::get().backspace();
        if (k.keysym.sym == SDLK_RETURN || k.keysym.sym == SDLK_KP_ENTER) {
            // Enter while composing picks the input method's candidate; it is not ours.
            if (const InputField* f = UiInput::get().focused(); !f || f->composition().empty()) UiInput::get().submit();
        }
    }

    Window& window_;
    Signal<InputField*>::Id focusConnection_ = 0;
    std::map<SDL_FingerID, int> fingers_;
    int pointer_ = -1;
    bool quit_ = false;
    bool focused_ = true;
    bool background_ = false;
    bool textInput_ = false;
};

bool writeScreenshot(const Renderer& renderer, glm::ivec2 size, const std::string& path) {
    Picture p{size.x, size.y, renderer.readPixels(size)};
    if (!savePng(path, p)) {
        log::error(path + ": cannot write the screenshot");
        return false;
    }
    log::info("screenshot written to " + path);
    return true;
}

}  // namespace

int runWindowed(Engine& engine, const WindowedRun& run) {
    std::unique_ptr<Window> window = Window::open(run.window);
    if (!window) return 1;
    int code = 0;
    {
        Renderer renderer;
        if (!renderer.init()) return 1;
        Audio::get().open();
        EventPump events(*window);
        engine.setDrawHook([&] { renderer.draw(engine, window->drawableSize()); });

        using Clock = std::chrono::steady_clock;
        const bool pace = run.window.vsync && !window->vsyncActive();
        auto last = Clock::now();
        for (int frame = 0; run.frames < 0 || frame < run.frames;) {
            events.pump(events.paused());
            if (events.quit()) break;
            const auto now = Clock::now();
            const float elapsed = std::chrono::duration<float>(now - last).count();
            last = now;
            if (events.paused() && run.frames < 0) {
                // Game time stands still; the picture is only kept up to date.
                renderer.draw(engine, window->drawableSize());
                window->swap();
                continue;
            }
            Gestures::get().tick();
            engine.frame(run.fixedFrameTime ? kFixedFrame : std::clamp(elapsed, 0.0f, kLongestFrame));
            ++frame;
            if (run.screenshot && run.frames >= 0 && frame == run.frames &&
                !writeScreenshot(renderer, window->drawableSize(), *run.screenshot))
                code = 1;
            window->swap();
            if (pace) std::this_thread::sleep_until(now + kPacedFrame);
        }
        engine.setDrawHook(nullptr);
        UiInput::get().reset();
        Audio::get().close();
        TextRasterizer::get().shutdown();
    }
    window.reset();
    Settings::get().flush();
    return code;
}

}  // namespace engine
