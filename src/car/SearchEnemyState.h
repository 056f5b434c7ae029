#pragma once

#include <glm/vec3.hpp>

#include "car/ActorState.h"
#include "engine/core/Object.h"

// Chasing: the car re-aims at its nearest rival every frame until the line to it is blocked or
// the chase has lasted searchStayTime.
class SearchEnemyState : public ActorState {
public:
    engine::WeakRef<PlayerCell> lockEnemy;
    float searchTime = 0.0f;

    void enter(PlayerCell& cell) override;
    void update(PlayerCell& cell, float dt) override;
    void exit(PlayerCell&) override {}

private:
    // Where the rival was last seen: a rival that leaves the island keeps its last spot, and one
    // whose car has been destroyed meanwhile is chased to where it was.
    glm::vec3 lastSeen_{0.0f};
};
