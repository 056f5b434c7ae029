#include "car/SearchEnemyState.h"

#include "car/MoveState.h"
#include "car/PlayerCell.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/run/Engine.h"
#include "match/GameController.h"
#include "match/Heading.h"

void SearchEnemyState::enter(PlayerCell& cell) {
    searchTime = 0.0f;
    lockEnemy = GameController::instance().getNearestCell(cell);
    if (!lockEnemy) {
        cell.machine->changeState(std::make_unique<MoveState>());
        // Without this return the null lockEnemy would be dereferenced below.
        return;
    }
    lastSeen_ = lockEnemy->node().position();
}

void SearchEnemyState::update(PlayerCell& cell, float dt) {
    searchTime += dt;
    if (const PlayerCell* enemy = lockEnemy.get()) lastSeen_ = enemy->node().position();
    const glm::vec3 target = lastSeen_;
    const glm::vec3 self = cell.node().position();

    // The chase ends when its time is up or an obstacle stands between: the cast only when the
    // time alone does not end it. Cars and the ground are on layers that default line casts
    // skip, so only obstacles count.
    if (searchTime >= GameController::instance().searchStayTime ||
        engine::Engine::current().physics().lineCast(target, self)) {
        cell.machine->changeState(std::make_unique<MoveState>());
        return;
    }
    const float heading = headingOf({target.x - self.x, target.z - self.z});
    cell.node().setRotation(engine::quatFromEuler({0.0f, heading, 0.0f}));
    if (cell.iceCount == 0) cell.carAngle = heading;
}
