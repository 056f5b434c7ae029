#pragma once

#include "engine/core/Component.h"

// Destroys its node `liveTime` seconds after the node's first frame. The time is read on that
// first frame, so a creator that sets it right after creating the node replaces the template's.
class DestroySelf : public engine::Component {
public:
    float liveTime = 3.0f;

    void reflect(engine::Fields& fields) override;
    void onStart() override;
};
