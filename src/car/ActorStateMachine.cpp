/*
 * Runs a car's current state and swaps it for another, counting nested calls so that a replaced
 * state outlives the calls still running in it.
 */
#include "car/ActorStateMachine.h"

#include "car/PlayerCell.h"

ActorStateMachine::ActorStateMachine(PlayerCell& owner, std::unique_ptr<ActorState> first)
    : cell(&owner), currentState(std::move(first)) {}

ActorStateMachine::~ActorStateMachine() = default;

void ActorStateMachine::changeState(std::unique_ptr<ActorState> newState) {
    ++depth_;
    if (currentState) currentState->exit(*cell);
    // The state that asked for the change may still be running further up the stack.
    replaced_.push_back(std::move(currentState));
    currentState = std::move(newState);
    if (currentState) currentState->enter(*cell);
    leave();
}

void ActorStateMachine::update(float dt) {
    if (!currentState) return;
    ++depth_;
    currentState->update(*cell, dt);
    leave();
}

void ActorStateMachine::leave() {
    // If an enter changes state again, the depth goes to 2; the inner call leaves 1, the outer 0.
    if (--depth_ == 0) replaced_.clear();
}
