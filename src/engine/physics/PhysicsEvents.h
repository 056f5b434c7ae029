#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Object.h"

namespace engine {

class Collider;

// A touch between two solid colliders that the step began. Collider `a` is pushed along the
// normal on `b`.
struct ContactBeginEvent {
    WeakRef<Collider> a, b;
    glm::vec3 point{0.0f};  // a world point of the touch
    glm::vec3 normalOnB{0.0f};
};

// A trigger pair after the step: it began to overlap, still overlaps, or has come apart.
struct TriggerEvent {
    enum class Kind : std::uint8_t { Enter, Stay, Exit };
    Kind kind;
    WeakRef<Collider> a, b;
};

// What one step found, each list in the order of its pairs; the world keeps it until its next
// step. The engine hands it to the behaviours of both sides after the step, contacts first, so
// that no game code runs inside the physics.
struct StepEvents {
    std::vector<ContactBeginEvent> contactBegins;
    std::vector<TriggerEvent> triggers;

    void clear() {
        contactBegins.clear();
        triggers.clear();
    }
};

}  // namespace engine
