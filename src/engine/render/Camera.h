#pragma once

#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Component.h"

namespace engine {

class RenderWorld;

// A perspective camera looking along its node's +z axis, with its +x to the right of the screen
// and +y up: the view of a left-handed engine, which the game's rules assume (a camera looking
// along +z sees +x on the right, so a swipe to the right drives a car toward +x). The main
// camera is the first live camera whose node is tagged "MainCamera" (or the first live camera
// when none is).
class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    // On screens narrower than this aspect the view widens to see as much across as it would at
    // this aspect; 0 keeps the vertical angle whatever the shape.
    float fitAspect = 0.0f;
    float nearClip = 0.1f;
    float farClip = 200.0f;
    glm::vec4 clearColor{0.45f, 0.75f, 0.95f, 1.0f};

    static Camera* main(const RenderWorld& world);

    // World to OpenGL eye space (looking along -z); the node's scale does not count. The flip of
    // z mirrors the picture, so what winds counter-clockwise in the world winds clockwise on the
    // screen.
    glm::mat4 viewMatrix() const;
    glm::mat4 projectionMatrix(float aspect) const;
    float verticalFieldOfView(float aspect) const;
    // Screen pixels of a world point (x right, y up, origin bottom left), or nothing when the
    // point is behind the camera.
    std::optional<glm::vec2> worldToScreen(glm::vec3 world, glm::vec2 screenSize) const;

    void reflect(Fields& fields) override;
    void onEnable() override;
    void onDisable() override;
};

}  // namespace engine
