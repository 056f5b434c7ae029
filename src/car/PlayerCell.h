#pragma once

#include "engine/core/Component.h"
#include "match/CarData.h"

// The behaviour on every car, the player's and the computer cars'.
class PlayerCell : public engine::Component {
public:
    CarData car;

    bool getIsMySelf() const { return car.isMySelf; }
    void setIsMySelf(bool value) { car.isMySelf = value; }
    bool getIsStart() const { return car.isStart; }
    void setIsStart(bool value) { car.isStart = value; }
};
