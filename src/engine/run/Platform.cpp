#include "engine/run/Platform.h"

#include <map>
#include <optional>

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/core/Log.h"
#include "engine/draw/Renderer.h"
#include "engine/input/SteeringInput.h"
#include "engine/run/Engine.h"
#include "engine/widgets/InputField.h"

namespace engine {

namespace {

constexpr int kMouseFinger = 0;
constexpr float kAxisRange = 32767.0f;

// Turns SDL's events into pointer, touch, text, steering and window state for the game.
class EventPump {
public:
    EventPump(Window& window, InputFeed& feed, UiInput& ui, Gestures& gestures, Settings& settings)
        : window_(window), feed_(feed), ui_(ui), gestures_(gestures), settings_(settings) {
        SDL_StopTextInput();
        focusConnection_ = ui_.focusChanged.connect([this](InputField*) { updateTextInput(); });
    }
    ~EventPump() {
        ui_.focusChanged.disconnect(focusConnection_);
        gestures_.steer(glm::vec2(0.0f));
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
        // Controllers are looked for from the second frame on: SDL takes a millisecond or two over
        // it, which the first picture need not wait for. Those already plugged in are announced as
        // added, like those plugged in later.
        if (++pumps_ == 2) {
            controllers_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
            if (!controllers_) log::info(std::string("game controllers unavailable: ") + SDL_GetError());
        }
        SDL_Event e;
        if (wait && SDL_WaitEventTimeout(&e, 100)) handle(e);
        while (SDL_PollEvent(&e)) handle(e);
        // A focused field that went away (its page was closed) ends the text input.
        if (textInput_ && !ui_.focused()) updateTextInput();
#ifdef __EMSCRIPTEN__
        placeTextBox();
#endif
        feed_.screen(glm::vec2(window_.drawableSize()));
        feed_.steer(steering_.direction());
    }

private:
    // Drawable pixels (y up) to window coordinates (y down): CSS pixels in a browser.
    SDL_Rect toWindow(const Rect& r) const {
        const glm::vec2 scale = window_.pixelScale();
        const float h = static_cast<float>(window_.drawableSize().y);
        return {static_cast<int>(r.min.x / scale.x), static_cast<int>((h - r.max().y) / scale.y),
                static_cast<int>(r.size.x / scale.x), static_cast<int>(r.size.y / scale.y)};
    }

#ifdef __EMSCRIPTEN__
    // The page's text box waits over the field a tap would focus, so that the tap lands on the box
    // itself: a phone opens its keyboard only then. Looked for a few times a second.
    void placeTextBox() {
        if (textInput_ || pumps_ % 8 != 0) return;
        const UiInput::FieldOnScreen found = ui_.fieldOnScreen();
        const SDL_Rect rect = found.field ? toWindow(found.rect) : SDL_Rect{0, 0, 0, 0};
        if (rect.x == placed_.x && rect.y == placed_.y && rect.w == placed_.w && rect.h == placed_.h) return;
        placed_ = rect;
        EM_ASM(
            {
                if (Module.bumperPlaceTextBox) Module.bumperPlaceTextBox($0, $1, $2, $3);
            },
            rect.x, rect.y, rect.w, rect.h);
    }
    SDL_Rect placed_{0, 0, 0, 0};
#endif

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
            feed_.pointerDown(p);
        }
        feed_.touchDown(finger, p);
    }
    void pointerMove(int finger, glm::vec2 p) {
        if (finger == pointer_) feed_.pointerMove(p);
        feed_.touchMove(finger, p);
    }
    void pointerUp(int finger, glm::vec2 p) {
        if (finger == pointer_) {
            pointer_ = -1;
            feed_.pointerUp(p);
        }
        feed_.touchUp(finger, p);
    }

    void setPaused(bool focused, bool background) {
        const bool was = paused();
        focused_ = focused;
        background_ = background;
        // Keys let go while away never come back up.
        if (!focused_ || background_) steering_.releaseAll();
        // The app may be killed while away: keep the player's choices.
        if (!was && paused()) settings_.flush();
    }

    void updateTextInput() {
        const bool want = ui_.focused() != nullptr;
        if (want) {
            SDL_Rect rect = toWindow(ui_.focusedRect());
            SDL_SetTextInputRect(&rect);
            if (!textInput_) SDL_StartTextInput();
#ifdef __EMSCRIPTEN__
            // The page puts its text box there, which brings up a phone's keyboard and takes
            // input methods; SDL's page events do neither.
            EM_ASM(
                {
                    if (Module.bumperTextBox) Module.bumperTextBox(true, $0, $1, $2, $3);
                },
                rect.x, rect.y, rect.w, rect.h);
#endif
            // Letters typed into the field do not steer.
            steering_.releaseAll();
        } else if (textInput_) {
            SDL_StopTextInput();
#ifdef __EMSCRIPTEN__
            EM_ASM({
                if (Module.bumperTextBox) Module.bumperTextBox(false, 0, 0, 0, 0);
            });
#endif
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
#ifdef __EMSCRIPTEN__
                    // A page that is in sight plays on without the focus; a hidden one is away.
                    case SDL_WINDOWEVENT_FOCUS_LOST: steering_.releaseAll(); break;
                    case SDL_WINDOWEVENT_HIDDEN: setPaused(focused_, true); break;
                    case SDL_WINDOWEVENT_SHOWN: setPaused(focused_, false); break;
#else
                    case SDL_WINDOWEVENT_FOCUS_LOST: setPaused(false, background_); break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: setPaused(true, background_); break;
#endif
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
            case SDL_TEXTINPUT: feed_.textInput(e.text.text); break;
            case SDL_TEXTEDITING: feed_.textEditing(e.edit.text); break;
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
            case SDL_FINGERDOWN:
                pointerDown(fingerIndex(e.tfinger.fingerId), touchToScreen(e.tfinger.x, e.tfinger.y));
                break;
            case SDL_FINGERMOTION:
                pointerMove(fingerIndex(e.tfinger.fingerId), touchToScreen(e.tfinger.x, e.tfinger.y));
                break;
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
#ifndef __EMSCRIPTEN__
            // A page cannot close itself; its game would only stand still.
            quit_ = true;
#endif
            return;
        }
        if (k.keysym.sym == SDLK_BACKSPACE) feed_.backspace();
        if (enter && !k.repeat) feed_.confirm();
        if (k.repeat || ui_.focused()) return;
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
        auto axis = [&](SDL_GameControllerAxis a) {
            return static_cast<float>(SDL_GameControllerGetAxis(it->second, a)) / kAxisRange;
        };
        // The stick's y runs down, the screen's up.
        steering_.setStick({axis(SDL_CONTROLLER_AXIS_LEFTX), -axis(SDL_CONTROLLER_AXIS_LEFTY)});
    }

    void controllerButton(const SDL_ControllerButtonEvent& b, bool down) {
        std::optional<SteeringInput::Key> d;
        switch (b.button) {
            case SDL_CONTROLLER_BUTTON_A:
            case SDL_CONTROLLER_BUTTON_START:
                if (down) feed_.confirm();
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
    InputFeed& feed_;
    UiInput& ui_;
    Gestures& gestures_;
    Settings& settings_;
    SteeringInput steering_;
    std::map<SDL_JoystickID, SDL_GameController*> pads_;
    bool controllers_ = false;
    int pumps_ = 0;
    Signal<InputField*>::Id focusConnection_ = 0;
    std::map<SDL_FingerID, int> fingers_;
    int pointer_ = -1;
    bool quit_ = false;
    bool focused_ = true;
    bool background_ = false;
    bool textInput_ = false;
};

}  // namespace

struct Platform::Session {
    std::unique_ptr<Window> window;
    Renderer renderer;
    std::optional<EventPump> events;
};

Platform::Platform(Engine& engine) : engine_(engine) {
    // A touch that starts on a widget is the UI's, in the window and headless alike.
    gestures_.setUiHitTest([this](glm::vec2 p) { return ui_.isOverWidget(p); });
}

Platform::~Platform() { closeWindow(); }

bool Platform::openWindow(const WindowConfig& config) {
    if (session_) return true;
    auto session = std::make_unique<Session>();
    session->window = Window::open(config);
    if (!session->window || !session->renderer.init()) return false;
    audio_.open();
    session->events.emplace(*session->window, input_, ui_, gestures_, settings_);
    session_ = std::move(session);
    // The first frame lays the widgets out on the window, before any event has come.
    input_.screen(glm::vec2(session_->window->drawableSize()));
    return true;
}

void Platform::closeWindow() {
    if (!session_) return;
    session_->events.reset();
    ui_.reset();
    audio_.close();
    session_.reset();
    settings_.flush();
}

Window* Platform::window() { return session_ ? session_->window.get() : nullptr; }

Renderer* Platform::renderer() { return session_ ? &session_->renderer : nullptr; }

void Platform::pump(bool wait) {
    if (session_) session_->events->pump(wait);
}

bool Platform::quitRequested() const { return session_ && session_->events->quit(); }

bool Platform::paused() const { return session_ && session_->events->paused(); }

void Platform::draw() {
    if (session_) session_->renderer.draw(engine_, session_->window->drawableSize());
}

void Platform::swap() {
    if (session_) session_->window->swap();
}

}  // namespace engine
