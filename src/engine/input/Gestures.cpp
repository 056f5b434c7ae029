/*
 * Turns one tracked finger, or a held direction while no finger is down, into the same swipeStart,
 * swipe and swipeEnd signals. A touch ends the held-direction swipe, but the wanted direction is
 * kept, so lifting the finger takes it up again. tick() belongs after a frame's input, because it
 * repeats a swipe only if none was sent since the last tick.
 */
#include "engine/input/Gestures.h"

#include <glm/geometric.hpp>

namespace engine {

namespace {
// The finger index of a swipe made by a held direction.
constexpr int kSteerFinger = -1;
constexpr float kNoDirection = 1e-4f;
// A stick drifts by tiny amounts; a turn smaller than this (about half a degree) is not sent.
constexpr float kSameDirection = 0.99996f;
}  // namespace

Gesture Gestures::make(glm::vec2 position, int finger) {
    Gesture g;
    g.position = position;
    g.startPosition = start_;
    // Measured from the last gesture built, not the last input, so movement below the start
    // threshold is still counted in the first delta.
    g.deltaPosition = position - lastSent_;
    g.fingerIndex = finger;
    lastSent_ = position;
    return g;
}

void Gestures::touchDown(int finger, glm::vec2 position) {
    if (finger_ >= 0) return;
    touchDown(finger, position, uiCompatibilityMode && isOverUi_ && isOverUi_(position));
}

void Gestures::touchDown(int finger, glm::vec2 position, bool overUi) {
    if (finger_ >= 0) return;
    endSteer();
    finger_ = finger;
    start_ = last_ = lastSent_ = position;
    swiping_ = false;
    // Without a hit test the platform asks for no widget check (tests, a bare gesture service).
    ignored_ = uiCompatibilityMode && isOverUi_ && overUi;
}

void Gestures::touchMove(int finger, glm::vec2 position) {
    if (finger != finger_ || ignored_) return;
    last_ = position;
    if (!swiping_) {
        // With a threshold of 8, a finger down at (100, 100) sends nothing at (105, 105), 7.07
        // away; at (106, 106), 8.49 away, swipeStart goes out with a delta of (6, 6).
        if (glm::distance(position, start_) < swipeStartDistance) return;
        swiping_ = true;
        movedThisFrame_ = true;
        swipeStart.emit(make(position, finger_));
        return;
    }
    movedThisFrame_ = true;
    swipe.emit(make(position, finger_));
}

void Gestures::touchUp(int finger, glm::vec2 position) {
    if (finger != finger_) return;
    const bool wasSwiping = swiping_ && !ignored_;
    const Gesture g = make(position, finger_);
    finger_ = -1;
    swiping_ = false;
    ignored_ = false;
    // Emitted after the finger is freed, so a handler may begin a new touch; applySteer() then
    // finds it and does nothing.
    if (wasSwiping) swipeEnd.emit(g);
    applySteer();
}

void Gestures::steer(glm::vec2 direction) {
    const float length = glm::length(direction);
    wantedSteer_ = length > kNoDirection ? direction / length : glm::vec2(0.0f);
    applySteer();
}

void Gestures::applySteer() {
    if (finger_ >= 0) return;
    if (wantedSteer_ == glm::vec2(0.0f)) {
        endSteer();
        return;
    }
    if (!steering_) {
        steering_ = true;
        start_ = last_ = lastSent_ = steerOrigin;
        sentSteer_ = glm::vec2(0.0f);
        swipeStart.emit(make(start_, kSteerFinger));
    } else if (glm::dot(wantedSteer_, sentSteer_) > kSameDirection) {
        return;
    }
    sentSteer_ = wantedSteer_;
    // Only the direction counts: (0.3, 0) and (1, 0) both arrive as (1, 0), which from the default
    // origin puts the finger at (740, 360).
    last_ = start_ + wantedSteer_ * steerDistance;
    movedThisFrame_ = true;
    swipe.emit(make(last_, kSteerFinger));
}

void Gestures::endSteer() {
    if (!steering_) return;
    steering_ = false;
    sentSteer_ = glm::vec2(0.0f);
    swipeEnd.emit(make(last_, kSteerFinger));
}

void Gestures::tick() {
    if (alwaysSendSwipe && !movedThisFrame_) {
        if (swiping_ && !ignored_) swipe.emit(make(last_, finger_));
        else if (steering_) swipe.emit(make(last_, kSteerFinger));
    }
    movedThisFrame_ = false;
}

// Emits no swipeEnd, even in the middle of a swipe, and leaves connected handlers in place.
void Gestures::reset() {
    finger_ = -1;
    ignored_ = swiping_ = movedThisFrame_ = steering_ = false;
    wantedSteer_ = sentSteer_ = glm::vec2(0.0f);
    steerOrigin = {640.0f, 360.0f};
    steerDistance = 100.0f;
    uiCompatibilityMode = true;
    alwaysSendSwipe = false;
    swipeStartDistance = 8.0f;
}

}  // namespace engine
