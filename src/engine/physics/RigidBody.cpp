/*
 * Holds the settings of a body and passes them on to Bullet through the collider entry that
 * carries it. Gravity and drag go straight to the rigid body there; mass, kinematic and frozen
 * rotation go through changed(), which has the physics world take up the new state. Without an
 * entry the setters just store their values.
 */
#include "engine/physics/RigidBody.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/private/PhysicsInternal.h"
#include "engine/run/Engine.h"

namespace engine {

RigidBody::~RigidBody() {
    if (!entry_) return;
    // Its collider stays, as a fixed one.
    ColliderEntry& carrier = *entry_;
    // Both links are cut before the rebuild, so that it finds no body on the entry.
    entry_ = nullptr;
    carrier.body = nullptr;
    if (Engine::exists()) Engine::current().physics().rebuildCollider(*carrier.collider);
}

void RigidBody::setMass(float mass) {
    mass_ = mass;
    changed();
}

void RigidBody::setUseGravity(bool use) {
    useGravity_ = use;
    if (entry_ && entry_->rigid && entry_->dynamic)
        entry_->rigid->setGravity(use ? btVector3(0.0f, -PhysicsWorld::kGravity, 0.0f) : btVector3(0, 0, 0));
}

void RigidBody::setIsKinematic(bool kinematic) {
    if (isKinematic_ == kinematic) return;
    isKinematic_ = kinematic;
    changed();
}

void RigidBody::setFreezeRotation(bool freeze) {
    if (freezeRotation_ == freeze) return;
    freezeRotation_ = freeze;
    changed();
}

void RigidBody::setDrag(float drag) {
    drag_ = drag;
    // Only what Bullet gets is clamped: after setDrag(1.5f) it damps with 1, while drag() returns
    // 1.5. The second value damps the spin.
    if (entry_ && entry_->rigid) entry_->rigid->setDamping(std::clamp(drag, 0.0f, 1.0f), 0.05f);
}

glm::vec3 RigidBody::velocity() const {
    // While the body is dynamic Bullet's velocity counts, and velocity_ may be out of date.
    if (entry_ && entry_->rigid && entry_->dynamic) return toGlm(entry_->rigid->getLinearVelocity());
    return velocity_;
}

void RigidBody::setVelocity(glm::vec3 velocity) {
    if (entry_ && entry_->rigid && entry_->dynamic) entry_->rigid->setLinearVelocity(toBt(velocity));
    else velocity_ = velocity;
}

void RigidBody::changed() {
    if (isLive() && Engine::exists()) {
        // Saved before the world acts on the change; entry_->dynamic still tells the state before
        // it, even when isKinematic_ has just been set.
        if (entry_ && entry_->rigid && entry_->dynamic) velocity_ = toGlm(entry_->rigid->getLinearVelocity());
        Engine::current().physics().bodyChanged(*this);
    }
}

void RigidBody::reflect(Fields& f) {
    f.field("mass", mass_, Range::positive(1e6));
    f.field("useGravity", useGravity_);
    f.field("isKinematic", isKinematic_);
    f.field("freezeRotation", freezeRotation_);
    f.field("drag", drag_, Range{0, 1});
    f.field("velocity", velocity_, Range{-1e4, 1e4});
}

void RigidBody::onEnable() { Engine::current().physics().bodyChanged(*this); }

void RigidBody::onDisable() {
    // A node going inactive or away takes its colliders out as well; they let go of the body.
    if (!node().activeInHierarchy() || node().isDestroying()) return;
    // Here the node stays active and just this component is switched off, so the world must be
    // told.
    Engine::current().physics().bodyChanged(*this);
}

}  // namespace engine

using engine::RigidBody;
BUMPER_COMPONENT(RigidBody)
