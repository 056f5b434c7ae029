#pragma once

#include "engine/core/Component.h"
#include "engine/core/Node.h"

// Keeps its node under the player's car, the same size as the car, so that the player can tell
// which car is theirs: the ring (in a colour no skin wears) shows while the car is in the game
// and hides once it is out, and the ice note over it shows while the car is on ice, which is why
// it does not steer there. Only the picture depends on it.
class PlayerMarker : public engine::Component {
public:
    engine::WeakRef<engine::Node> ring;
    engine::WeakRef<engine::Node> iceNote;

    PlayerMarker();

    void reflect(engine::Fields& fields) override;
    void onLateUpdate(float dt) override;
};
