/*
 * Counts delayTime down by frame time, then has the machine replace this state.
 */
#include "car/BirthState.h"

#include "car/MoveState.h"
#include "car/PlayerCell.h"

void BirthState::update(PlayerCell& cell, float dt) {
    delayTime -= dt;
    if (delayTime <= 0.0f) cell.machine->changeState(std::make_unique<MoveState>());
}
