#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/Layers.h"
#include "engine/core/TransformClock.h"

namespace engine {

class Assets;
class Collider;
class Node;
class RigidBody;
struct StepEvents;

struct LineHit {
    Collider* collider = nullptr;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float fraction = 1.0f;  // along the line, 0 at its start
};

// The physics world of a run (Bullet behind this interface). The engine steps it once per
// physics tick, after the physics tick of every behaviour; each step first takes over the
// transforms the game gave the nodes, then moves the bodies, writes their transforms back and
// returns the contacts that began and the trigger pairs that entered, stayed or left. The world
// calls no behaviour: the engine delivers the step's events after it.
//
// Layers: which layers collide, and which layers line casts skip unless a mask is given, are
// data ("physics/layers", loaded when the world is made).
class PhysicsWorld {
public:
    static constexpr float kGravity = 9.81f;
    static constexpr const char* kLayersResource = "physics/layers";

    // Reads the nodes' changes off `transforms`. Loads the layer table from `assets` when given;
    // without it every layer collides.
    explicit PhysicsWorld(const TransformClock& transforms, Assets* assets = nullptr);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The events stay the world's, unchanged until the next step.
    const StepEvents& step(float dt);

    // The first collider on the line from `from` to `to` whose layer is in `layerMask`
    // (triggers included), or, without a mask, on any layer that line casts do not skip. A
    // collider that holds `from` is not hit.
    bool lineCast(glm::vec3 from, glm::vec3 to);
    bool lineCast(glm::vec3 from, glm::vec3 to, int layerMask);
    std::optional<LineHit> lineCastHit(glm::vec3 from, glm::vec3 to, int layerMask);
    int defaultLineCastMask() const { return defaultLineCastMask_; }

    bool layersCollide(int a, int b) const;
    void setLayersCollide(int a, int b, bool collide);
    // Reads a layer table: {"layers": {"name": index}, "collisions": {"name": ["name", ...]},
    // "lineCastsSkip": ["name", ...]}. A layer listed under "collisions" collides only with the
    // layers it names; the others collide with every layer. False, after one error line, when
    // the table is missing or malformed; the world then keeps what it had.
    bool loadLayers(Assets& assets, std::string_view path = kLayersResource);

    std::size_t colliderCount() const;
    // Colliders are numbered as they are made, and a step's events come in the order of their
    // numbers: the same in every run of the same seed.
    std::uint32_t nextColliderSerial() { return ++colliderSerials_; }

    // Called by colliders and bodies as they come, go and change.
    void addCollider(Collider& collider);
    void removeCollider(Collider& collider);
    // The collider is being destroyed: its trigger pairs end without an exit.
    void forgetCollider(Collider& collider);
    void rebuildCollider(Collider& collider);
    // The node has been handed for destruction: its colliders and those below it leave the
    // world now, and none of them comes back.
    void leave(Node& node);
    void rebuildNode(Node& node);
    void bodyChanged(RigidBody& body);

private:
    struct Impl;
    void registerTriggerTests();
    static constexpr std::uint32_t kEveryLayer = ~0u;
    // Moves the colliders on `layers` to their nodes.
    void syncTransforms(std::uint32_t layers);
    void syncForCast(std::uint32_t layers);

    const TransformClock& transforms_;
    std::unique_ptr<Impl> impl_;
    std::array<std::uint32_t, Layers::kCount> collisionMasks_{};
    int defaultLineCastMask_ = ~(1 << Layers::kIgnoreRaycast);
    std::uint64_t syncedEpoch_ = ~std::uint64_t{0};  // every collider is where its node was then
    std::uint64_t castSyncedEpoch_ = ~std::uint64_t{0};
    std::uint32_t castSyncedLayers_ = 0;  // those on these layers were, at castSyncedEpoch_
    std::uint32_t colliderSerials_ = 0;
};

}  // namespace engine
