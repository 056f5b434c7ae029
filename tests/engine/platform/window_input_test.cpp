// The window's event loop as the player meets it: SDL's own key and controller events, put in
// SDL's queue while a small window runs off screen, and what reaches the gesture service and the
// buttons. A virtual controller stands in for a real one, plugged in and out during the run.
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/input/Gestures.h"
#include "engine/run/Engine.h"
#include "engine/run/GameLoop.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/UiInput.h"
#include "support/EngineFixture.h"

namespace {

// Runs one step of the test on each frame, inside the frame, as game code runs.
class Steps : public engine::Component {
public:
    std::vector<std::function<void()>> steps;
    std::size_t next = 0;
    void onUpdate(float) override {
        if (next < steps.size()) steps[next++]();
    }
};

void pushKey(Uint32 type, SDL_Scancode code) {
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    SDL_PushEvent(&e);
}

struct Heard {
    std::string kind;
    glm::vec2 direction;  // from the swipe's start to where it is now
};

class WindowInput : public EngineFixture {
protected:
    WindowInput() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        engine::Engine::current().gestures().reset();
        engine::Engine::current().ui().reset();
        auto& g = engine::Engine::current().gestures();
        ids_ = {g.swipeStart.connect([this](const engine::Gesture& e) { hear("start", e); }),
                g.swipe.connect([this](const engine::Gesture& e) { hear("swipe", e); }),
                g.swipeEnd.connect([this](const engine::Gesture& e) { hear("end", e); })};
        engine::Node& canvas = root("Canvas");
        canvas.addComponent<engine::Canvas>();
        engine::Node& start = canvas.createChild("start");
        start.addComponent<engine::Image>();
        auto& button = start.addComponent<engine::Button>();
        button.defaultButton = true;
        button.onClick.connect([this] { ++clicks_; });
        steps_ = &root("Steps").addComponent<Steps>();
    }
    ~WindowInput() override {
        auto& g = engine::Engine::current().gestures();
        g.swipeStart.disconnect(ids_[0]);
        g.swipe.disconnect(ids_[1]);
        g.swipeEnd.disconnect(ids_[2]);
        g.reset();
    }

    void hear(const std::string& kind, const engine::Gesture& e) {
        const glm::vec2 d = e.position - e.startPosition;
        heard_.push_back({kind, glm::length(d) > 0 ? glm::normalize(d) : d});
    }
    // Frames run until the steps are done or Escape ends the run; the number of frames run.
    int run(int frames) {
        engine::WindowedRun run;
        run.window.width = 320;
        run.window.height = 180;
        run.window.vsync = false;
        run.frames = frames;
        run.fixedFrameTime = true;
        const std::uint64_t before = engine().frameCount();
        EXPECT_EQ(engine::runWindowed(engine(), run), 0);
        return static_cast<int>(engine().frameCount() - before);
    }
    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (const Heard& h : heard_) out.push_back(h.kind);
        return out;
    }

    Steps* steps_;
    std::vector<Heard> heard_;
    std::array<int, 3> ids_{};
    int clicks_ = 0;
};

TEST_F(WindowInput, KeysSteerAsAHeldSwipeEnterPressesTheDefaultButtonAndEscapeQuits) {
    std::vector<Heard> afterW, afterD;
    steps_->steps = {
        [] { pushKey(SDL_KEYDOWN, SDL_SCANCODE_W); },
        [&] {
            afterW = heard_;
            pushKey(SDL_KEYDOWN, SDL_SCANCODE_RIGHT);
        },
        [&] {
            afterD = heard_;
            pushKey(SDL_KEYUP, SDL_SCANCODE_W);
            pushKey(SDL_KEYUP, SDL_SCANCODE_RIGHT);
        },
        [] { pushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN); },
        [] { pushKey(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE); },
        [] {},
    };
    EXPECT_EQ(run(60), 5) << "Escape ends the run before the next frame";

    ASSERT_EQ(afterW.size(), 2u);
    EXPECT_EQ(afterW[1].direction, glm::vec2(0, 1)) << "W steers up the screen";
    ASSERT_EQ(afterD.size(), 3u);
    EXPECT_NEAR(afterD[2].direction.x, 0.7071f, 1e-3f) << "W and the right arrow: up and to the right";
    EXPECT_NEAR(afterD[2].direction.y, 0.7071f, 1e-3f);
    EXPECT_EQ(kinds(), (std::vector<std::string>{"start", "swipe", "swipe", "end"}));
    EXPECT_EQ(clicks_, 1);
}

TEST_F(WindowInput, AControllerPluggedInDuringTheRunSteersWithItsStickAndPressesWithA) {
    // An off-screen window never has the keyboard focus, which SDL takes for being in the background.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    int index = -1;
    SDL_Joystick* stick = nullptr;
    auto attach = [&] {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "steering probe";
        index = SDL_JoystickAttachVirtualEx(&desc);
        stick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    };
    std::vector<Heard> afterStick;
    steps_->steps = {
        attach,
        [] {},  // the game opens the controller it is told of
        [&] {
            if (!stick) return;
            SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, -32767);
            SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, -32767);  // pushed away: up
        },
        [] {},
        [&] {
            afterStick = heard_;
            if (!stick) return;
            SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
        },
        [&] {
            if (!stick) return;
            SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, SDL_RELEASED);
            SDL_JoystickClose(stick);
            SDL_JoystickDetachVirtual(index);  // pulled out with the stick still held
            stick = nullptr;
        },
        [] {},
        [] {},
    };
    run(8);
    if (index < 0) GTEST_SKIP() << "no virtual controllers here: " << SDL_GetError();

    ASSERT_EQ(afterStick.size(), 2u) << "the stick held up and left starts a swipe";
    EXPECT_NEAR(afterStick[1].direction.x, -0.7071f, 1e-3f);
    EXPECT_NEAR(afterStick[1].direction.y, 0.7071f, 1e-3f);
    EXPECT_EQ(clicks_, 1) << "A presses the default button";
    EXPECT_EQ(kinds(), (std::vector<std::string>{"start", "swipe", "end"})) << "pulling it out lets go";
}

}  // namespace
