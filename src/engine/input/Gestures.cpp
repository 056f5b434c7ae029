#include "engine/input/Gestures.h"

#include <glm/geometric.hpp>

namespace engine {

Gestures& Gestures::get() {
    static Gestures gestures;
    return gestures;
}

Gesture Gestures::make(glm::vec2 position) {
    Gesture g;
    g.position = position;
    g.startPosition = start_;
    g.deltaPosition = position - lastSent_;
    g.fingerIndex = finger_;
    lastSent_ = position;
    return g;
}

void Gestures::touchDown(int finger, glm::vec2 position) {
    if (finger_ >= 0) return;
    finger_ = finger;
    start_ = last_ = lastSent_ = position;
    swiping_ = false;
    ignored_ = uiCompatibilityMode && isOverUi_ && isOverUi_(position);
}

void Gestures::touchMove(int finger, glm::vec2 position) {
    if (finger != finger_ || ignored_) return;
    last_ = position;
    if (!swiping_) {
        if (glm::distance(position, start_) < swipeStartDistance) return;
        swiping_ = true;
        movedThisFrame_ = true;
        swipeStart.emit(make(position));
        return;
    }
    movedThisFrame_ = true;
    swipe.emit(make(position));
}

void Gestures::touchUp(int finger, glm::vec2 position) {
    if (finger != finger_) return;
    const bool wasSwiping = swiping_ && !ignored_;
    const Gesture g = make(position);
    finger_ = -1;
    swiping_ = false;
    ignored_ = false;
    if (wasSwiping) swipeEnd.emit(g);
}

void Gestures::tick() {
    if (swiping_ && !ignored_ && alwaysSendSwipe && !movedThisFrame_) swipe.emit(make(last_));
    movedThisFrame_ = false;
}

void Gestures::reset() {
    finger_ = -1;
    ignored_ = swiping_ = movedThisFrame_ = false;
    uiCompatibilityMode = true;
    alwaysSendSwipe = false;
    swipeStartDistance = 8.0f;
}

}  // namespace engine
