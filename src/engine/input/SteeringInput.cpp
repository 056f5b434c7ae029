#include "engine/input/SteeringInput.h"

#include <glm/geometric.hpp>

namespace engine {

namespace {
std::size_t index(SteeringInput::Key key) { return static_cast<std::size_t>(key); }
}  // namespace

void SteeringInput::press(Key key) { ++held_[index(key)]; }

void SteeringInput::release(Key key) {
    int& count = held_[index(key)];
    // A key that went down while the keys were not ours (a text field had them) comes up here.
    if (count > 0) --count;
}

void SteeringInput::setStick(glm::vec2 axes) { stick_ = axes; }

void SteeringInput::releaseAll() {
    held_.fill(0);
    stick_ = glm::vec2(0.0f);
}

glm::vec2 SteeringInput::direction() const {
    auto on = [this](Key k) { return held_[index(k)] > 0 ? 1.0f : 0.0f; };
    const glm::vec2 keys(on(Key::Right) - on(Key::Left), on(Key::Up) - on(Key::Down));
    if (keys != glm::vec2(0.0f)) return keys;
    if (glm::length(stick_) < stickDeadZone) return glm::vec2(0.0f);
    return stick_;
}

}  // namespace engine
