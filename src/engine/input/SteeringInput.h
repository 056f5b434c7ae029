#pragma once

#include <array>

#include <glm/vec2.hpp>

namespace engine {

// What a desktop player holds to steer: direction keys (arrows, WASD, a controller's d-pad) and
// a controller's left stick, as one direction in screen axes (x right, y up) for the gesture
// service's steer(). Keys win over the stick; opposite keys cancel each other. The platform
// glue feeds it; it knows no device.
class SteeringInput {
public:
    enum class Key { Up, Down, Left, Right };

    // A key of that direction went down or up. Two keys of one direction (an arrow and its
    // letter) may be held together: the direction lasts until both are up.
    void press(Key key);
    void release(Key key);
    // The stick's axes, -1 to 1 each, y up. Inside the dead zone it counts as centred.
    void setStick(glm::vec2 axes);
    // Everything let go (the window lost the focus, a text field took the keyboard).
    void releaseAll();

    // Zero when nothing is held; otherwise not normalised.
    glm::vec2 direction() const;

    float stickDeadZone = 0.3f;

private:
    std::array<int, 4> held_{};
    glm::vec2 stick_{0.0f};
};

}  // namespace engine
