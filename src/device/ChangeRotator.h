#pragma once

#include "engine/core/Component.h"

// A billboard: keeps its node turned exactly like the main camera, so that a label on it
// always faces the camera. Only the picture needs the turn, so it is left out while nothing is
// drawn.
class ChangeRotator : public engine::Component {
public:
    ChangeRotator() { tickOnlyWhenDrawing(kUpdate); }
    void onUpdate(float dt) override;
};
