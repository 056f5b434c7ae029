#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Component.h"

namespace engine {

struct ColliderEntry;

// Makes its node move under the physics: gravity, contacts, and velocities the game sets. The
// node's first collider is its shape. A kinematic body is moved only by its node and pushes
// what it meets; a body with frozen rotation stays upright whatever it hits.
class RigidBody : public Component {
public:
    ~RigidBody() override;

    float mass() const { return mass_; }
    void setMass(float mass);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool use);
    bool isKinematic() const { return isKinematic_; }
    void setIsKinematic(bool kinematic);
    bool freezeRotation() const { return freezeRotation_; }
    void setFreezeRotation(bool freeze);
    // Share of its speed that the body loses per second, 0 to 1.
    float drag() const { return drag_; }
    void setDrag(float drag);

    glm::vec3 velocity() const;
    void setVelocity(glm::vec3 velocity);

    void reflect(Fields& fields) override;
    void onEnable() override;
    void onDisable() override;

private:
    friend class PhysicsWorld;

    void changed();

    float mass_ = 1.0f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    bool freezeRotation_ = false;
    float drag_ = 0.0f;
    // Kept while the body is out of the world, and given to it when it comes in.
    glm::vec3 velocity_{0.0f};
    ColliderEntry* entry_ = nullptr;
};

}  // namespace engine
