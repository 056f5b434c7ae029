#pragma once

#include "engine/core/Component.h"
#include "engine/core/Node.h"

// Warns that the island is about to shrink: for the last seconds before it starts, and a moment
// into it, the notice shows and the island's edge pulses. Only the picture depends on it.
class ShrinkWarning : public engine::Component {
public:
    static constexpr float kWarnBefore = 3.0f;
    static constexpr float kWarnInto = 1.0f;

    // The notice on the playing display, the ring that pulses round the island, and the parent
    // of the island.
    engine::WeakRef<engine::Node> notice;
    engine::WeakRef<engine::Node> edge;
    engine::WeakRef<engine::Node> mapLayer;

    ShrinkWarning();

    void reflect(engine::Fields& fields) override;
    void onLateUpdate(float dt) override;

    // Whether the match is in the seconds around the start of the shrinking.
    static bool warning();

private:
    engine::Node* currentMap() const;
    void fitEdge(engine::Node& map);

    engine::WeakRef<engine::Node> fittedTo_;
};
