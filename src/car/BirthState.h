#pragma once

#include "car/ActorState.h"

// A computer car's first state: it waits a hundredth of a second of match time, then wanders.
class BirthState : public ActorState {
public:
    float delayTime = 0.01f;

    void enter(PlayerCell&) override {}
    void update(PlayerCell& cell, float dt) override;
    void exit(PlayerCell&) override {}
};
