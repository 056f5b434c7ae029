#pragma once

#include <memory>
#include <optional>
#include <string>

#include "car/ActorStateMachine.h"
#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/platform/HostBridge.h"
#include "engine/render/TrailRenderer.h"
#include "engine/widgets/Text.h"
#include "match/CarData.h"

namespace engine {
class Collider;
class RigidBody;
class SphereCollider;
}  // namespace engine

// The behaviour on every car, the player's and the computer cars': it drives the car's body
// along its heading every physics tick, counts down its timers, keeps it upright, low and
// inside the island's box, runs a computer car's brain, and bounces the car off cars and rocks.
class PlayerCell : public engine::Component {
public:
    CarData car;
    engine::WeakRef<engine::Text> playerName;
    engine::WeakRef<engine::TrailRenderer> trail;
    int iceCount = 0;
    int fogCount = 0;
    float carAngle = 0.0f;
    float fogSpeed = 1.0f;
    float addSpeed = 1.0f;
    float oilSpeedAddTime = 0.0f;
    std::unique_ptr<ActorStateMachine> machine;

private:
    float frizeTime = 0.0f;
    float collisionValidedTime = 0.0f;
    float lastUseDoorTime = 0.0f;

public:
    int beKilledPid = 0;
    engine::WeakRef<engine::Node> crow;
    engine::WeakRef<engine::Node> bodyLight;
    engine::WeakRef<engine::Animator> showText;

protected:
    engine::WeakRef<engine::Node> arrow;
    engine::WeakRef<engine::Animator> hitAnimator;

private:
    engine::HostHandle jo;

public:
    // Half the size of the box around the island that a car never leaves, on every axis.
    static constexpr float kBoxHalfSize = 14.0f;
    // Fastest fall: the driving rule grows a falling car's speed by half every tick, which
    // would overflow to infinity within a few hundred ticks.
    static constexpr float kMaxFallSpeed = 50.0f;

    // Gives the car a new brain whose current state is `state`, without entering it.
    void setStateMachineState(std::unique_ptr<ActorState> state);
    bool getIsMySelf() const { return car.isMySelf; }
    void setIsMySelf(bool value) { car.isMySelf = value; }
    bool getIsStart() const { return car.isStart; }
    void setIsStart(bool value) { car.isStart = value; }
    // Shows `value` on the floating text over the car and plays it.
    void PlayKill(const std::string& value);

    // The private timers, read-only for the match scene's tests and tools.
    float getFrizeTime() const { return frizeTime; }
    float getCollisionValidedTime() const { return collisionValidedTime; }
    float getLastUseDoorTime() const { return lastUseDoorTime; }

    engine::RigidBody* body() const;
    engine::SphereCollider* sphereCollider() const;

    void reflect(engine::Fields& fields) override;
    void onStart() override;
    void onUpdate(float dt) override;
    void onFixedUpdate(float dt) override;
    void onContactBegin(const engine::Contact& contact) override;
    void onTriggerEnter(engine::Collider& zone) override;
    void onTriggerExit(engine::Collider& zone) override;

private:
    void doShake();
    void drive(engine::RigidBody& body);
    void keepInBounds(engine::RigidBody& body);
    void hitCar(PlayerCell& other);
    void hitRock(engine::Node& rock);
    void placeHitExplode(const PlayerCell& other);

    // Zones, by the tag of the zone's node.
    void fallIntoWater();
    void creditFallTo(PlayerCell& rival);
    void eatChicken(engine::Node& chicken);
    void drinkOil(engine::Node& bucket);
    void useDoor(const engine::Node& door);
    void enterIce();
    void leaveIce();
    void enterFog();
    void leaveFog();

    // A brain replaced while it was running stays alive until its update has returned.
    std::unique_ptr<ActorStateMachine> retiredMachine_;
    mutable engine::RigidBody* body_ = nullptr;
    float trailWidth_ = 0.0f;  // the width last given to trailWidthOf_
    const engine::TrailRenderer* trailWidthOf_ = nullptr;
    // The heading's direction, worked out again only when the heading changes (every tick the
    // car is driven, the heading far less often).
    std::optional<float> drivenAngle_;
    float drivenCos_ = 1.0f, drivenSin_ = 0.0f;
};
