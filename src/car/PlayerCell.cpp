#include "car/PlayerCell.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "car/CarEffects.h"
#include "car/CarSounds.h"
#include "engine/assets/Assets.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/core/MathUtil.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/RigidBody.h"
#include "engine/run/Engine.h"
#include "match/GameController.h"
#include "match/Heading.h"

namespace {

constexpr std::int32_t kShakeValue = 200;

void countDown(float& timer, float dt) {
    if (timer <= 0.0f) return;
    timer = std::max(0.0f, timer - dt);
}

// Whether the rival lies more than `limit` degrees away from the heading. Compared as cosines:
// an angle worked out with acos comes out a hair above 120 for a hit at exactly 120 degrees,
// which counts as head-on.
bool hitFromBehind(glm::vec3 heading, glm::vec3 towardsRival, float limitDegrees) {
    const glm::vec3 h = engine::normalizeSafe(heading);
    const glm::vec3 r = engine::normalizeSafe(towardsRival);
    if (h == glm::vec3(0.0f) || r == glm::vec3(0.0f)) return false;  // no angle: 0 degrees
    constexpr double kPi = 3.14159265358979323846;
    const double limit = std::cos(static_cast<double>(limitDegrees) * kPi / 180.0);
    constexpr double kSlack = 1e-5;
    return static_cast<double>(glm::dot(h, r)) < limit - kSlack;
}

// The weight factor of a bounce: heavier rivals throw harder, up to the cap.
float weightFactor(float self, float other, float cap) {
    const float total = self + other;
    if (!(total > 0.0f)) return 1.0f;  // weightless cars would give no number at all
    return std::min(other / total + 0.5f, cap);
}

}  // namespace

// A node only ever gains components, so the body once found stays the car's body.
engine::RigidBody* PlayerCell::body() const {
    if (!body_) body_ = node().getComponent<engine::RigidBody>();
    return body_;
}

engine::SphereCollider* PlayerCell::sphereCollider() const { return node().getComponent<engine::SphereCollider>(); }

void PlayerCell::reflect(engine::Fields& f) {
    f.field("playerName", playerName);
    f.field("trail", trail);
    f.field("crow", crow);
    f.field("bodyLight", bodyLight);
    f.field("showText", showText);
    f.field("arrow", arrow);
    f.field("hitAnimator", hitAnimator);
}

void PlayerCell::setStateMachineState(std::unique_ptr<ActorState> state) {
    if (machine && machine->isRunning()) retiredMachine_ = std::move(machine);
    machine = std::make_unique<ActorStateMachine>(*this, std::move(state));
}

void PlayerCell::PlayKill(const std::string& value) {
    if (!showText) return;
    if (auto* text = showText->node().getComponent<engine::Text>()) text->text = value;
    // A clip that ended by stopping the animator would otherwise freeze every later kill text.
    showText->speed = 1.0f;
    showText->setTrigger("Start");
}

void PlayerCell::onStart() {
    if (!car.isMySelf && arrow) arrow->setActive(false);
    if (crow) crow->setActive(false);
    if (bodyLight) bodyLight->setActive(false);
    jo = engine::Engine::current().host().currentActivity();
}

void PlayerCell::onUpdate(float dt) {
    retiredMachine_.reset();
    if (machine && GameController::instance().AIStartMove) machine->update(dt);
}

void PlayerCell::onFixedUpdate(float dt) {
    const GameController& game = GameController::instance();
    engine::RigidBody* rb = body();
    if (car.isStart) {
        countDown(collisionValidedTime, dt);
        countDown(lastUseDoorTime, dt);
        if (oilSpeedAddTime > 0.0f) {
            oilSpeedAddTime -= dt;
            // A boost that runs out exactly on 0 ends too; otherwise it would never end.
            if (oilSpeedAddTime <= 0.0f) {
                addSpeed = 1.0f;
                oilSpeedAddTime = 0.0f;
            }
        }
        if (frizeTime > 0.0f) {
            // A car knocked off the island stays frozen: it is never driven again while it sinks.
            if (node().localPosition().y > game.fallDefine) countDown(frizeTime, dt);
        } else if (game.isOver && car.isMySelf) {
            if (rb) rb->setVelocity(glm::vec3(0.0f));
        } else if (rb) {
            drive(*rb);
        }
    }
    if (rb) keepInBounds(*rb);
}

void PlayerCell::drive(engine::RigidBody& rb) {
    const GameController& game = GameController::instance();
    if (drivenAngle_ != carAngle) {
        const float a = carAngle * 3.1415927f / 180.0f;
        drivenAngle_ = carAngle;
        drivenCos_ = std::cos(a);
        drivenSin_ = std::sin(a);
    }
    const float speed = game.originalSpeed * addSpeed * fogSpeed;
    // The whole velocity is scaled, its vertical part included, so cars drop fast off the edge.
    glm::vec3 v = glm::vec3(drivenCos_, rb.velocity().y, -drivenSin_) * speed;
    v.y = std::clamp(v.y, -kMaxFallSpeed, kMaxFallSpeed);
    rb.setVelocity(v);
}

void PlayerCell::keepInBounds(engine::RigidBody& rb) {
    glm::vec3 v = rb.velocity();
    // A bump that would lift the car pushes it down instead.
    if (v.y > 0.0f) {
        v.y = -v.y;
        rb.setVelocity(v);
    }
    engine::Node& n = node();
    const glm::vec3 p = n.position();
    const glm::vec3 kept = glm::clamp(p, glm::vec3(-kBoxHalfSize), glm::vec3(kBoxHalfSize));
    if (kept != p) n.setPosition(kept);
    // A turn about the vertical alone has no x or z part; the Euler angles are worked out only
    // for a car that has tipped.
    const glm::quat q = n.localRotation();
    if (q.x != 0.0f || q.z != 0.0f) {
        const glm::vec3 euler = n.localEulerAngles();
        if (euler.x != 0.0f || euler.z != 0.0f) n.setLocalEulerAngles({0.0f, euler.y, 0.0f});
    }
    // Bigger, heavier cars leave wider trails. Set when the scale changes, so that a tick does
    // not reach into the trail for nothing.
    const float width = n.localScale().x;
    if (width != trailWidth_ || !trail.refersTo(trailWidthOf_)) {
        if (engine::TrailRenderer* t = trail.get()) {
            t->widthMultiplier = width;
            trailWidth_ = width;
            trailWidthOf_ = t;
        }
    }
}

void PlayerCell::doShake() {
    if (GameController::instance().isShake == 0) return;
    if (!jo) return;
    engine::Engine::current().host().callVoid(jo, "shake", {engine::HostValue(kShakeValue)});
}

void PlayerCell::onContactBegin(const engine::Contact& contact) {
    engine::Node& other = contact.otherNode();
    if (other.compareTag("playertag")) {
        if (auto* cell = other.getComponent<PlayerCell>()) hitCar(*cell);
    } else if (other.compareTag("rock")) {
        hitRock(other);
    }
}

// Each of the two cars handles the contact for itself and sets only its own velocity.
void PlayerCell::hitCar(PlayerCell& other) {
    const GameController& game = GameController::instance();
    const glm::vec3 d = node().localPosition() - other.node().localPosition();
    const glm::vec3 n = engine::normalizeSafe({d.x, 0.0f, d.z});
    const glm::vec3 heading = headingDirection(carAngle);
    const glm::vec3 bounce = engine::normalizeSafe(2.0f * n + engine::normalizeSafe(heading));
    if (car.isMySelf) doShake();
    const float q = weightFactor(car.quality, other.car.quality, game.maxQualityFactor);
    engine::RigidBody* rb = body();
    const bool fromBehind = hitFromBehind(heading, -n, game.hipCollisionDefine);
    const float thrown = game.originalSpeed * (fromBehind ? game.hipHitFactor : game.faceHitFactor) * q * fogSpeed;
    // Both cars play it; the mixer makes one bump of the pair, the louder.
    playCarSound(*this, &CarSounds::bump, bumpLoudness(thrown));
    if (fromBehind) {
        if (rb) rb->setVelocity(bounce * game.originalSpeed * game.hipHitFactor * q * fogSpeed);
        carEffects::spawn(carEffects::kHitTrail, &node());
    } else {
        if (rb) rb->setVelocity(bounce * game.originalSpeed * game.faceHitFactor * q * fogSpeed);
        // Only the car with the higher id makes the effect, so a pair makes one.
        if (other.car.pid < car.pid) placeHitExplode(other);
    }
    collisionValidedTime = game.killStayTime;
    if (hitAnimator) {
        hitAnimator->speed = 1.0f;
        hitAnimator->play("carhit");
    }
    frizeTime = game.frizeTimeStatic;
    car.lastCollisionId = other.car.pid;
}

void PlayerCell::placeHitExplode(const PlayerCell& other) {
    const glm::vec3 e = engine::normalizeSafe(other.node().localPosition() - node().localPosition());
    const float b = engine::angleBetween(glm::vec3(1.0f, 0.0f, 0.0f), e) * 3.1415927f / 180.0f;
    const engine::SphereCollider* sphere = sphereCollider();
    const float r = (sphere ? sphere->radius() : 0.0f) * node().localScale().x;
    const glm::vec3 f = e.z >= 0.0f ? glm::vec3(r * std::cos(b), 0.0f, r * std::sin(b))
                                    : glm::vec3(r * std::cos(b), 0.0f, -r * std::sin(b));
    engine::Node* effect = carEffects::spawn(carEffects::kHitExplode, node().parent());
    if (effect) effect->setLocalPosition(node().localPosition() + f);
}

void PlayerCell::hitRock(engine::Node& rock) {
    const GameController& game = GameController::instance();
    const glm::vec3 d = node().localPosition() - rock.localPosition();
    const glm::vec3 n = engine::normalizeSafe({d.x, 0.0f, d.z});
    // A rock counts as heavy as the car.
    const float q = weightFactor(car.quality, car.quality, game.maxQualityFactor);
    if (engine::RigidBody* rb = body())
        rb->setVelocity(n * game.originalSpeed * game.faceHitFactor * q * fogSpeed * 0.5f);
    frizeTime = game.frizeTimeStatic;
    if (car.isMySelf) doShake();
    playCarSound(*this, &CarSounds::bump, bumpLoudness(game.originalSpeed * game.faceHitFactor * q * fogSpeed * 0.5f));
}

BUMPER_COMPONENT(PlayerCell)
