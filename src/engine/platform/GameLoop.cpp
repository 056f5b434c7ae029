#include "engine/platform/GameLoop.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <thread>

#include <SDL.h>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Gestures.h"
#include "engine/input/InputRecording.h"
#include "engine/input/SteeringInput.h"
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

constexpr float kAxisRange = 32767.0f;

// Turns SDL's events into pointer, touch, text, steering and window state for the game.
class EventPump {
public:
    explicit EventPump(Window& window) : window_(window) {
        // Controllers already plugged in are announced as added, like those plugged in later.
        controllers_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        if (!controllers_) log::info(std::string("game controllers unavailable: ") + SDL_GetError());
        SDL_StopTextInput();
        Gestures::get().setUiHitTest([](glm::vec2 p) { return UiInput::get().isOverWidget(p); });
        focusConnection_ = UiInput::get().focusChanged.connect([this](InputField*) { updateTextInput(); });
    }
    ~EventPump() {
        UiInput::get().focusChanged.disconnect(focusConnection_);
        Gestures::get().steer(glm::vec2(0.0f));
        Gestures::get().setUiHitTest(nullptr);
        SDL_StopTextInput();
        for (auto& [id, controller] : pads_) SDL_GameControllerClose(controller);
        pads_.clear();
        if (controllers_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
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
        InputFeed::get().screen(glm::vec2(window_.drawableSize()));
        InputFeed::get().steer(steering_.direction());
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
            InputFeed::get().pointerDown(p);
        }
        InputFeed::get().touchDown(finger, p);
    }
    void pointerMove(int finger, glm::vec2 p) {
        if (finger == pointer_) InputFeed::get().pointerMove(p);
        InputFeed::get().touchMove(finger, p);
    }
    void pointerUp(int finger, glm::vec2 p) {
        if (finger == pointer_) {
            pointer_ = -1;
            InputFeed::get().pointerUp(p);
        }
        InputFeed::get().touchUp(finger, p);
    }

    void setPaused(bool focused, bool background) {
        const bool was = paused();
        focused_ = focused;
        background_ = background;
        // Keys let go while away never come back up.
        if (!focused_ || background_) steering_.releaseAll();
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
            // Letters typed into the field do not steer.
            steering_.releaseAll();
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
            case SDL_KEYUP: keyUp(e.key); break;
            case SDL_CONTROLLERDEVICEADDED: addController(e.cdevice.which); break;
            case SDL_CONTROLLERDEVICEREMOVED: removeController(e.cdevice.which); break;
            case SDL_CONTROLLERAXISMOTION: stickMoved(e.caxis.which); break;
            case SDL_CONTROLLERBUTTONDOWN: controllerButton(e.cbutton, true); break;
            case SDL_CONTROLLERBUTTONUP: controllerButton(e.cbutton, false); break;
            case SDL_TEXTINPUT: InputFeed::get().textInput(e.text.text); break;
            case SDL_TEXTEDITING: InputFeed::get().textEditing(e.edit.text); break;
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
        const bool enter = k.keysym.sym == SDLK_RETURN || k.keysym.sym == SDLK_KP_ENTER;
        if ((alt && enter) || k.keysym.sym == SDLK_F11) {
            if (!k.repeat) window_.toggleFullscreen();
            return;
        }
        if (k.keysym.sym == SDLK_ESCAPE || k.keysym.sym == SDLK_AC_BACK) {
            quit_ = true;
            return;
        }
        if (k.keysym.sym == SDLK_BACKSPACE) InputFeed::get().backspace();
        if (enter && !k.repeat) InputFeed::get().confirm();
        if (k.repeat || UiInput::get().focused()) return;
        if (const std::optional<SteeringInput::Key> d = steeringKey(k.keysym.scancode)) steering_.press(*d);
    }

    void keyUp(const SDL_KeyboardEvent& k) {
        if (const std::optional<SteeringInput::Key> d = steeringKey(k.keysym.scancode)) steering_.release(*d);
    }

    // By the key's place on the keyboard, so that WASD sits under the left hand on any layout.
    static std::optional<SteeringInput::Key> steeringKey(SDL_Scancode code) {
        switch (code) {
            case SDL_SCANCODE_UP:
            case SDL_SCANCODE_W: return SteeringInput::Key::Up;
            case SDL_SCANCODE_DOWN:
            case SDL_SCANCODE_S: return SteeringInput::Key::Down;
            case SDL_SCANCODE_LEFT:
            case SDL_SCANCODE_A: return SteeringInput::Key::Left;
            case SDL_SCANCODE_RIGHT:
            case SDL_SCANCODE_D: return SteeringInput::Key::Right;
            default: return std::nullopt;
        }
    }

    void addController(int deviceIndex) {
        if (!SDL_IsGameController(deviceIndex)) return;
        SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
        if (!pad) {
            log::error(std::string("cannot open a game controller: ") + SDL_GetError());
            return;
        }
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
        if (pads_.count(id)) {
            SDL_GameControllerClose(pad);  // announced twice; it is open already
            return;
        }
        pads_[id] = pad;
        const char* name = SDL_GameControllerName(pad);
        log::info(std::string("game controller connected: ") + (name ? name : "unnamed"));
    }

    void removeController(SDL_JoystickID id) {
        auto it = pads_.find(id);
        if (it == pads_.end()) return;
        SDL_GameControllerClose(it->second);
        pads_.erase(it);
        // Whatever it held is let go with it.
        steering_.releaseAll();
        log::info("game controller disconnected");
    }

    void stickMoved(SDL_JoystickID id) {
        auto it = pads_.find(id);
        if (it == pads_.end()) return;
        auto axis = [&](SDL_GameControllerAxis a) { return static_cast<float>(SDL_GameControllerGetAxis(it->second, a)) / kAxisRange; };
        // The stick's y runs down, the screen's up.
        steering_.setStick({axis(SDL_CONTROLLER_AXIS_LEFTX), -axis(SDL_CONTROLLER_AXIS_LEFTY)});
    }

    void controllerButton(const SDL_ControllerButtonEvent& b, bool down) {
        std::optional<SteeringInput::Key> d;
        switch (b.button) {
            case SDL_CONTROLLER_BUTTON_A:
            case SDL_CONTROLLER_BUTTON_START:
                if (down) InputFeed::get().confirm();
                return;
            case SDL_CONTROLLER_BUTTON_DPAD_UP: d = SteeringInput::Key::Up; break;
            case SDL_CONTROLLER_BUTTON_DPAD_DOWN: d = SteeringInput::Key::Down; break;
            case SDL_CONTROLLER_BUTTON_DPAD_LEFT: d = SteeringInput::Key::Left; break;
            case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: d = SteeringInput::Key::Right; break;
            default: return;
        }
        if (down) steering_.press(*d);
        else steering_.release(*d);
    }

    Window& window_;
    SteeringInput steering_;
    std::map<SDL_JoystickID, SDL_GameController*> pads_;
    bool controllers_ = false;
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
            if (run.beforeFrame && !run.beforeFrame()) break;
            Gestures::get().tick();
            engine.frame(run.fixedFrameTime ? kFixedFrame : std::clamp(elapsed, 0.0f, kLongestFrame));
            ++frame;
            if (run.afterFrame) run.afterFrame();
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
