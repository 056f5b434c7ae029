#pragma once

class PlayerCell;

// A state of a computer car's brain. Each change of state makes a new state object, so a state
// starts with fresh fields and is used once.
class ActorState {
public:
    ActorState() = default;
    virtual ~ActorState() = default;
    ActorState(const ActorState&) = delete;
    ActorState& operator=(const ActorState&) = delete;

    // Called when the state becomes current through changeState.
    virtual void enter(PlayerCell& cell) = 0;
    // Called on each frame tick while the state is current; dt is the frame time.
    virtual void update(PlayerCell& cell, float dt) = 0;
    // Called when the state stops being current through changeState.
    virtual void exit(PlayerCell& cell) = 0;
};
