#pragma once

#include <functional>

#include <glm/vec2.hpp>

#include "engine/core/Signal.h"

namespace engine {

// What a swipe notification carries. Positions are screen pixels, x to the right, y upward,
// origin at the bottom left of the drawable area.
struct Gesture {
    glm::vec2 position{0.0f};       // where the finger is now
    glm::vec2 startPosition{0.0f};  // where it touched down
    glm::vec2 deltaPosition{0.0f};  // moved since the previous notification
    int fingerIndex = 0;
};

// The touch-gesture service: turns one finger (or the mouse) into swipe start, swipe and swipe
// end notifications. A touch becomes a swipe once it has moved swipeStartDistance pixels from
// where it touched down; the start is sent then, a swipe on every later move and the end when
// the finger lifts. Only the first finger down is followed.
//
// Two settings change what is sent:
// - uiCompatibilityMode: a touch that begins on a UI widget belongs to the UI and sends no
//   swipe. Off, swipes are sent even over widgets.
// - alwaysSendSwipe: a swipe in progress is also sent once per frame while the finger rests,
//   so that handlers hear of it every frame; off, only moves are sent.
//
// A held direction (arrow keys, a controller's stick) steers like a finger: steer() starts a
// swipe at steerOrigin, sends a swipe to steerOrigin + direction * steerDistance whenever the
// direction changes, and ends the swipe when it is let go (the zero direction). A touch takes
// over from a held direction, which comes back once the finger lifts if it is still held.
//
// One per run, owned by the platform; notifications come on the main thread between frames.
class Gestures {
public:
    Signal<const Gesture&> swipeStart;
    Signal<const Gesture&> swipe;
    Signal<const Gesture&> swipeEnd;

    bool uiCompatibilityMode = true;
    bool alwaysSendSwipe = false;
    float swipeStartDistance = 8.0f;
    glm::vec2 steerOrigin{640.0f, 360.0f};
    float steerDistance = 100.0f;

    // Tells whether a screen point lies on a UI widget (the UI compatibility mode asks it).
    void setUiHitTest(std::function<bool(glm::vec2)> isOverUi) { isOverUi_ = std::move(isOverUi); }

    void touchDown(int finger, glm::vec2 position);
    // A touch whose press the widgets have already tested: `overUi` is their answer, taken in
    // place of the hit test's so that one press lays the canvases out once.
    void touchDown(int finger, glm::vec2 position, bool overUi);
    void touchMove(int finger, glm::vec2 position);
    void touchUp(int finger, glm::vec2 position);
    // The held direction, in screen axes (y up); its length does not matter, zero lets go.
    void steer(glm::vec2 direction);
    // Once per frame, after the frame's input.
    void tick();

    bool swiping() const { return swiping_ || steering_; }
    bool steering() const { return steering_; }
    // Drops the touch in progress without notifications, and the settings back to their
    // defaults (tests, start-up). Handlers stay.
    void reset();

private:
    Gesture make(glm::vec2 position, int finger);
    void applySteer();
    void endSteer();

    std::function<bool(glm::vec2)> isOverUi_;
    int finger_ = -1;  // the followed finger; -1: none
    bool ignored_ = false;
    bool swiping_ = false;
    bool movedThisFrame_ = false;
    bool steering_ = false;
    glm::vec2 wantedSteer_{0.0f};  // unit vector or zero
    glm::vec2 sentSteer_{0.0f};
    glm::vec2 start_{0.0f};
    glm::vec2 last_{0.0f};
    glm::vec2 lastSent_{0.0f};
};

}  // namespace engine
