#pragma once

// Private to the physics layer: the Bullet side of colliders and bodies. Nothing outside
// src/engine/physics includes this file.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/physics/private/ConvexPiece.h"

namespace engine {

class Collider;
class Node;
class RigidBody;

inline btVector3 toBt(glm::vec3 v) { return {v.x, v.y, v.z}; }
inline glm::vec3 toGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(glm::quat q) { return {q.x, q.y, q.z, q.w}; }
inline glm::quat toGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

// A node's world transform, taken in one walk up its parents.
struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
    bool operator==(const Pose&) const = default;
};
Pose worldPose(const Node& node);

// The triangles of one generated mesh, or its convex pieces, shared by every collider that uses it.
struct MeshShapeData {
    std::vector<btScalar> vertices;  // x, y, z per vertex
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> bvh;
    std::vector<std::vector<btScalar>> pieces;  // x, y, z per point of each piece; empty: triangles
};

// One collider in the world.
struct ColliderEntry {
    Collider* collider = nullptr;
    Node* node = nullptr;       // the collider's, kept here for the pair filter and the step
    std::uint32_t serial = 0;   // the collider's, for the keys of its pairs
    RigidBody* body = nullptr;  // set when this collider is the shape of its node's body
    std::shared_ptr<MeshShapeData> mesh;
    std::unique_ptr<btCollisionShape> shape;           // null when the shape could not be built
    std::vector<std::unique_ptr<ConvexPiece>> pieces;  // the children, when shape is their compound
    std::unique_ptr<btCollisionObject> object;
    btRigidBody* rigid = nullptr;  // object, when it is a body
    Pose pose;                     // the node's pose when the object was last placed
    std::uint64_t syncedAt = 0;    // the transform epoch at which `pose` was the node's
    glm::vec3 shapeScale{1.0f};    // the scale the shape was built for
    glm::vec3 offset{0.0f};        // scaled centre, in the node's rotated frame
    int layer = 0;
    bool trigger = false;
    bool dynamic = false;  // a body the physics moves (not kinematic)
    bool convexShape = true;
    bool turns = false;     // a body the physics may rotate
    std::size_t index = 0;  // in the world's list
};

}  // namespace engine
