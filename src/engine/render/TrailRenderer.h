#pragma once

#include <cstdint>
#include <deque>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Component.h"

namespace engine {

// A ribbon left behind its node as it moves; it fades and narrows over `time` seconds. The
// drawn width is width x widthMultiplier (the game widens the trail of a boosted car). Its points
// are only laid while the engine draws.
class TrailRenderer : public Component {
public:
    TrailRenderer() { tickOnlyWhenDrawing(kLateUpdate); }

    float width = 0.3f;
    float widthMultiplier = 1.0f;
    float time = 0.6f;
    glm::vec4 color{1.0f, 1.0f, 1.0f, 0.6f};
    // A new point is laid once the node has moved this far from the last one.
    float minVertexDistance = 0.1f;

    struct Point {
        glm::vec3 position;
        float age;
    };
    // Oldest first; the node's current position is the last point.
    const std::deque<Point>& points() const { return points_; }
    void clear() { points_.clear(); }

    void reflect(Fields& fields) override;
    void onEnable() override;
    void onLateUpdate(float dt) override;
    void onDisable() override;

private:
    std::deque<Point> points_;
    std::uint64_t lastFrame_ = 0;
};

}  // namespace engine
