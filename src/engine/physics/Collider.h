#pragma once

#include <cstdint>
#include <string>

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/Component.h"

namespace engine {

class PhysicsWorld;
struct ColliderEntry;

// What the physics world builds for a collider, in the collider's unscaled local terms.
struct ShapeDesc {
    enum class Kind { Sphere, Box, Capsule, Cylinder, Mesh };
    Kind kind = Kind::Sphere;
    float radius = 0.5f;
    float height = 2.0f;   // capsule and cylinder: along `axis`, a capsule's caps included
    int axis = 1;          // 0 x, 1 y, 2 z
    glm::vec3 size{1.0f};  // box
    std::string mesh;      // mesh: a generated mesh by name with its parameters
    const nlohmann::json* meshParams = nullptr;
    bool convex = false;  // mesh: use its convex hull (needed for moving bodies and triggers)
    // Mesh: convex pieces, each a list of points [x, y, z], whose union stands for the mesh.
    const nlohmann::json* pieces = nullptr;
};

// A collision shape on a node. It follows the node: moving, turning and scaling the node moves
// and rescales it, and it leaves the physics world while its node is inactive. With a rigid body
// on the same node the first collider is that body's shape; any other collider is fixed in
// place, or carried along with its node.
//
// A trigger reports overlaps (enter, stay, exit) instead of pushing back.
class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void setIsTrigger(bool trigger);
    // Centre in the node's local space.
    glm::vec3 center() const { return center_; }
    void setCenter(glm::vec3 center);
    float friction() const { return friction_; }
    void setFriction(float friction);
    float restitution() const { return restitution_; }
    void setRestitution(float restitution);

    virtual ShapeDesc shape() const = 0;

    void reflect(Fields& fields) override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // Identity within the physics world (pairs of colliders are keyed by it).
    std::uint32_t serial() const { return serial_; }
    bool inWorld() const { return entry_ != nullptr; }

protected:
    // A change of the shape's own data: the world rebuilds the shape.
    void shapeChanged();

private:
    friend class PhysicsWorld;

    bool isTrigger_ = false;
    glm::vec3 center_{0.0f};
    float friction_ = 0.5f;
    float restitution_ = 0.0f;
    std::uint32_t serial_;
    ColliderEntry* entry_ = nullptr;
    PhysicsWorld* world_ = nullptr;
};

class SphereCollider : public Collider {
public:
    float radius() const { return radius_; }
    void setRadius(float radius);
    ShapeDesc shape() const override;
    void reflect(Fields& fields) override;

private:
    float radius_ = 0.5f;
};

class BoxCollider : public Collider {
public:
    glm::vec3 size() const { return size_; }
    void setSize(glm::vec3 size);
    ShapeDesc shape() const override;
    void reflect(Fields& fields) override;

private:
    glm::vec3 size_{1.0f};
};

// A shape round about one of the node's axes, `height` long along it: capsules and cylinders.
class AxialCollider : public Collider {
public:
    float radius() const { return radius_; }
    void setRadius(float radius);
    float height() const { return height_; }
    void setHeight(float height);
    ShapeDesc shape() const override;
    void reflect(Fields& fields) override;

protected:
    explicit AxialCollider(ShapeDesc::Kind kind) : kind_(kind) {}

    int direction_ = 1;  // 0 x, 1 y, 2 z

private:
    ShapeDesc::Kind kind_;
    float radius_ = 0.5f;
    float height_ = 2.0f;
};

// Along the node's y axis unless `direction` says otherwise (0 x, 1 y, 2 z); the height counts
// the caps.
class CapsuleCollider : public AxialCollider {
public:
    CapsuleCollider() : AxialCollider(ShapeDesc::Kind::Capsule) {}
    int direction() const { return direction_; }
    void reflect(Fields& fields) override;
};

// Along the node's y axis.
class CylinderCollider : public AxialCollider {
public:
    CylinderCollider() : AxialCollider(ShapeDesc::Kind::Cylinder) {}
};

// Triangles of a generated mesh (engine::generateMesh), named with its parameters; without a
// name it takes the mesh of the node's MeshRenderer. A mesh that moves with a body, or that is
// a trigger, collides as its convex hull.
//
// A solid that is the union of a few convex pieces can give them instead (`pieces`, each the
// hull of its points in the node's space): a sphere is tested against a convex piece far faster
// than against the triangles of the same solid.
class MeshCollider : public Collider {
public:
    const std::string& mesh() const { return mesh_; }
    const nlohmann::json& meshParams() const { return meshParams_; }
    void setMesh(std::string mesh, nlohmann::json params);
    bool convex() const { return convex_; }
    void setConvex(bool convex);
    const nlohmann::json& pieces() const { return pieces_; }
    void setPieces(nlohmann::json pieces);
    ShapeDesc shape() const override;
    void reflect(Fields& fields) override;

private:
    std::string mesh_;
    nlohmann::json meshParams_ = nlohmann::json::object();
    bool convex_ = false;
    nlohmann::json pieces_ = nlohmann::json::array();
};

}  // namespace engine
