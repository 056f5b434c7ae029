#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Node.h"

namespace engine {

// Drives its node round a circle about `center` on the ground, with the `turn` node (or its own
// node) turned along the way it goes: something that moves for show scenes and renderer checks.
// The circle passes through where the node stands on its first frame.
class Orbit : public Component {
public:
    glm::vec3 center{0.0f};
    float degreesPerSecond = 40.0f;  // negative: clockwise seen from above
    WeakRef<Node> turn;

    void reflect(Fields& fields) override;
    void onStart() override;
    void onUpdate(float dt) override;

private:
    void place();

    float radius_ = 0.0f;
    float phase_ = 0.0f;  // degrees
};

}  // namespace engine
