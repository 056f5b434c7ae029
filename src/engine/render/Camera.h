#pragma once

#include <glm/vec4.hpp>

#include "engine/core/Component.h"

namespace engine {

// A perspective camera looking along its node's -z axis. The main camera is the first live
// camera whose node is tagged "MainCamera" (or the first live camera when none is).
class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.1f;
    float farClip = 200.0f;
    glm::vec4 clearColor{0.45f, 0.75f, 0.95f, 1.0f};

    static Camera* main();

    void reflect(Fields& fields) override;
    void onEnable() override;
    void onDisable() override;
};

}  // namespace engine
