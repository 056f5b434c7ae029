#include "car/MoveState.h"

#include <cmath>

#include "car/PlayerCell.h"
#include "car/SearchEnemyState.h"
#include "engine/core/Layers.h"
#include "engine/core/MathUtil.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/run/Engine.h"
#include "match/GameController.h"
#include "match/Heading.h"

namespace {

struct Leg {
    float duration;
    float heading;
    glm::vec3 end;  // just ahead of the car where the leg would take it
};

Leg drawLeg(const PlayerCell& cell, glm::vec3 start) {
    const GameController& gc = GameController::instance();
    Leg leg{};
    leg.duration = engine::Engine::current().random().rangeFloat(0.1f, gc.onceMoveMaxTime);
    // A point in the disc, not on the circle's edge, so that every direction is equally likely.
    leg.heading = headingOf(engine::Engine::current().random().insideUnitCircle());
    const glm::vec3 direction = headingDirection(leg.heading);
    const float speed = gc.originalSpeed * cell.addSpeed * cell.fogSpeed;
    const engine::SphereCollider* sphere = cell.sphereCollider();
    const float radius = (sphere ? sphere->radius() : 0.0f) * cell.node().localScale().x;
    leg.end = start + direction * speed * leg.duration + direction * radius;
    return leg;
}

}  // namespace

void MoveState::enter(PlayerCell& cell) {
    layerMask = engine::Layers::mask("cc");
    rockMask = engine::Layers::mask("rock_c");
    const glm::vec3 start = cell.node().position();
    // One roll per leg: now and then a bot takes its first heading unchecked and may drive off.
    const bool careless = engine::Engine::current().random().rangeInt(0, 99) < GameController::instance().AIFault;
    engine::PhysicsWorld& physics = engine::Engine::current().physics();

    Leg leg = drawLeg(cell, start);
    for (int tried = 0; !careless && tried < kMaxCheckedCandidates; ++tried) {
        const bool crossesEdge = physics.lineCast(leg.end, start, layerMask);
        const bool hitsRock = !crossesEdge && physics.lineCast(start, leg.end, rockMask);
        if (!crossesEdge && !hitsRock) break;
        leg = drawLeg(cell, start);
    }

    moveTime = leg.duration;
    cell.node().setRotation(engine::quatFromEuler({0.0f, leg.heading, 0.0f}));
    if (cell.iceCount == 0) cell.carAngle = leg.heading;
}

void MoveState::update(PlayerCell& cell, float dt) {
    moveTime -= dt;
    if (moveTime <= 0.0f) {
        if (totalStayTime > GameController::instance().moveStayTimeChange) {
            // The frame that ends the leg is not counted: the chase starts from this total.
            cell.machine->changeState(std::make_unique<SearchEnemyState>());
            return;
        }
        enter(cell);
    }
    totalStayTime += dt;
}
