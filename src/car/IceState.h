#pragma once

#include "car/ActorState.h"

// On ice the brain does nothing: the car slides on along its heading.
class IceState : public ActorState {
public:
    void enter(PlayerCell&) override {}
    void update(PlayerCell&, float) override {}
    void exit(PlayerCell&) override {}
};
