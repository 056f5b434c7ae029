#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Node.h"

// On the main camera: follows the player's car at the camera's own starting position as the
// offset, and stays where it is once the car sinks below the island.
class CameraController : public engine::Component {
public:
    // The player's car, set by the match scene each time it creates one.
    engine::WeakRef<engine::Node> mySelfPalyer;

    void reflect(engine::Fields& fields) override;
    void onStart() override;
    void onLateUpdate(float dt) override;

private:
    glm::vec3 offset{0.0f};
};
