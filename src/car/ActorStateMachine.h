#pragma once

#include <memory>
#include <vector>

#include "car/ActorState.h"

class PlayerCell;

// A computer car's brain: one current state, owned by the machine, which the car owns.
class ActorStateMachine {
public:
    // The first state becomes current without its enter being called.
    ActorStateMachine(PlayerCell& cell, std::unique_ptr<ActorState> first);
    ~ActorStateMachine();
    ActorStateMachine(const ActorStateMachine&) = delete;
    ActorStateMachine& operator=(const ActorStateMachine&) = delete;

    PlayerCell* cell;
    std::unique_ptr<ActorState> currentState;

    // Exit the current state, make newState current, enter it. A state may call this from its
    // own enter or update: the state set last is in force when the outermost call returns.
    void changeState(std::unique_ptr<ActorState> newState);
    // The current state's update; nothing when there is none.
    void update(float dt);
    // True while a state's enter, update or exit is running.
    bool isRunning() const { return depth_ > 0; }

private:
    // States replaced while a call into them was running; freed when the outermost call returns.
    std::vector<std::unique_ptr<ActorState>> replaced_;
    int depth_ = 0;

    void leave();
};
