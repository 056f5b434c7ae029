#pragma once

#include <glm/vec3.hpp>

namespace engine {

class Collider;
class Node;
class RigidBody;

// A new touch between two solid colliders, as reported to the behaviours of one of the two
// nodes: `collider` is that node's own collider, `otherCollider` the one it touched.
struct Contact {
    Collider& collider;
    Collider& otherCollider;
    glm::vec3 point{0.0f};   // a world point of the touch
    glm::vec3 normal{0.0f};  // unit, from the other collider towards this one

    Node& otherNode() const;
    RigidBody* otherBody() const;
};

}  // namespace engine
