#pragma once

namespace engine {

// The physics world of a run. Stepped by the engine once per physics tick.
class PhysicsWorld {
public:
    PhysicsWorld() = default;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void step(float dt);
};

}  // namespace engine
