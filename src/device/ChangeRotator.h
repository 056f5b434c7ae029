#pragma once

#include "engine/core/Component.h"

// A billboard: keeps its node turned exactly like the main camera, so that a label on it
// always faces the camera. It turns headless too: game code may read the node's rotation.
class ChangeRotator : public engine::Component {
public:
    void onUpdate(float dt) override;
};
