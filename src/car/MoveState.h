#pragma once

#include "car/ActorState.h"

// Wandering: the car drives in legs of random length and heading, each checked to stay on the
// island and clear of rocks, and after enough wandering starts a chase.
class MoveState : public ActorState {
public:
    float moveTime = 0.0f;
    float totalStayTime = 0.0f;
    int layerMask = 0;
    int rockMask = 0;

    // After this many candidates have failed the checks, the next one is taken unchecked.
    static constexpr int kMaxCheckedCandidates = 200;

    void enter(PlayerCell& cell) override;
    void update(PlayerCell& cell, float dt) override;
    void exit(PlayerCell&) override {}
};
