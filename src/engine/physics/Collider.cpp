/*
 * Ties colliders to the physics world and describes their shapes to it. Enabling a collider adds
 * it to the current engine's world and disabling removes it, while destruction also makes the
 * world forget it. Setters store a value and then go through shapeChanged(), which asks the world
 * for a rebuild. Each concrete shape fills a ShapeDesc from its own fields and extends the base's
 * reflected fields with its own.
 */
#include "engine/physics/Collider.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/assets/MeshSource.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/run/Engine.h"

namespace engine {

namespace {

// Sizes from data, in world units: the island is some tens across.
constexpr Range kExtent = Range::positive(1e4);
constexpr Range kPlace{-1e5, 1e5};
}  // namespace

// The serial comes from the current engine's physics, so an Engine must be current before a
// collider is constructed.
Collider::Collider() : serial_(Engine::current().physics().nextColliderSerial()) {}

// Covers a collider that goes away without onDestroy(); after onDestroy() world_ is null and
// nothing is done twice.
Collider::~Collider() {
    if (world_) {
        world_->removeCollider(*this);
        world_->forgetCollider(*this);
    }
}

void Collider::setIsTrigger(bool trigger) {
    if (isTrigger_ == trigger) return;
    isTrigger_ = trigger;
    shapeChanged();
}

void Collider::setCenter(glm::vec3 center) {
    center_ = center;
    shapeChanged();
}

void Collider::setFriction(float friction) {
    friction_ = friction;
    shapeChanged();
}

void Collider::setRestitution(float restitution) {
    restitution_ = restitution;
    shapeChanged();
}

// Without a world or an entry the setter's value is only stored, and shape() reports it when next
// called.
void Collider::shapeChanged() {
    if (world_ && entry_) world_->rebuildCollider(*this);
}

// Hands over the members themselves, not the setters, so no rebuild is asked for from here.
void Collider::reflect(Fields& f) {
    f.field("isTrigger", isTrigger_);
    f.field("center", center_, kPlace);
    f.field("friction", friction_, Range{0, 100});
    f.field("restitution", restitution_, Range{0, 1});
}

void Collider::onEnable() {
    world_ = &Engine::current().physics();
    world_->addCollider(*this);
}

// world_ stays set, so a collider destroyed while disabled can still be forgotten by its world.
void Collider::onDisable() {
    if (world_) world_->removeCollider(*this);
}

void Collider::onDestroy() {
    if (!world_) return;
    world_->removeCollider(*this);
    world_->forgetCollider(*this);
    world_ = nullptr;
}

void SphereCollider::setRadius(float radius) {
    radius_ = radius;
    shapeChanged();
}

ShapeDesc SphereCollider::shape() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Sphere;
    d.radius = radius_;
    return d;
}

void SphereCollider::reflect(Fields& f) {
    Collider::reflect(f);
    f.field("radius", radius_, kExtent);
}

void BoxCollider::setSize(glm::vec3 size) {
    size_ = size;
    shapeChanged();
}

ShapeDesc BoxCollider::shape() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Box;
    d.size = size_;
    return d;
}

void BoxCollider::reflect(Fields& f) {
    Collider::reflect(f);
    f.field("size", size_, kExtent);
}

void AxialCollider::setRadius(float radius) {
    radius_ = radius;
    shapeChanged();
}

void AxialCollider::setHeight(float height) {
    height_ = height;
    shapeChanged();
}

ShapeDesc AxialCollider::shape() const {
    ShapeDesc d;
    d.kind = kind_;
    d.radius = radius_;
    d.height = height_;
    d.axis = direction_;
    return d;
}

void AxialCollider::reflect(Fields& f) {
    Collider::reflect(f);
    f.field("radius", radius_, kExtent);
    f.field("height", height_, kExtent);
}

void CapsuleCollider::reflect(Fields& f) {
    AxialCollider::reflect(f);
    f.field("direction", direction_, Range{0, 2});
}

// Name and parameters change together, so one rebuild sees both.
void MeshCollider::setMesh(std::string mesh, nlohmann::json params) {
    mesh_ = std::move(mesh);
    meshParams_ = std::move(params);
    shapeChanged();
}

void MeshCollider::setConvex(bool convex) {
    if (convex_ == convex) return;
    convex_ = convex;
    shapeChanged();
}

void MeshCollider::setPieces(nlohmann::json pieces) {
    pieces_ = std::move(pieces);
    shapeChanged();
}

// The description points into this component or the node's MeshSource, so it must not outlive
// either.
ShapeDesc MeshCollider::shape() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Mesh;
    d.convex = convex_;
    // A null, an empty array and an empty object all count as empty here.
    if (!pieces_.empty()) d.pieces = &pieces_;
    d.mesh = mesh_;
    d.meshParams = &meshParams_;
    // The collider's own mesh name wins. With none, name and parameters both come from the node's
    // MeshSource, and meshParams_ is ignored; without a MeshSource the name stays empty.
    if (mesh_.empty())
        if (const auto* source = node().getComponent<MeshSource>()) {
            d.mesh = source->mesh;
            d.meshParams = &source->meshParams;
        }
    return d;
}

void MeshCollider::reflect(Fields& f) {
    Collider::reflect(f);
    f.field("mesh", mesh_);
    f.field("meshParams", meshParams_);
    f.field("convex", convex_);
    f.field("pieces", pieces_);
}

}  // namespace engine

using engine::BoxCollider;
using engine::CapsuleCollider;
using engine::CylinderCollider;
using engine::MeshCollider;
using engine::SphereCollider;
BUMPER_COMPONENT(SphereCollider)
BUMPER_COMPONENT(BoxCollider)
BUMPER_COMPONENT(CapsuleCollider)
BUMPER_COMPONENT(CylinderCollider)
BUMPER_COMPONENT(MeshCollider)
