#include "engine/render/TrailRenderer.h"

#include <glm/geometric.hpp>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/core/Node.h"
#include "engine/core/SceneRuntime.h"
#include "engine/render/RenderWorld.h"

namespace engine {

void TrailRenderer::reflect(Fields& f) {
    f.field("width", width);
    f.field("widthMultiplier", widthMultiplier);
    f.field("time", time);
    f.field("color", color);
    f.field("minVertexDistance", minVertexDistance);
}

// A trail that was switched off starts afresh instead of jumping across the gap.
void TrailRenderer::onEnable() {
    points_.clear();
    runtime()->renderWorld().trails.join(*this);
}

void TrailRenderer::onDisable() { runtime()->renderWorld().trails.leave(*this); }

void TrailRenderer::onLateUpdate(float dt) {
    // Frames went by undrawn: the points of before would span the gap.
    const std::uint64_t frame = runtime()->frameCount();
    if (frame != lastFrame_ + 1) points_.clear();
    lastFrame_ = frame;
    for (Point& p : points_) p.age += dt;
    while (!points_.empty() && points_.front().age > time) points_.pop_front();
    const glm::vec3 here = node().position();
    // The last point is the head, which follows the node; once it is far enough from the point
    // before it, it stays behind and a new head is laid.
    if (points_.size() >= 2 && glm::distance(points_[points_.size() - 2].position, here) < minVertexDistance) {
        points_.back() = {here, 0.0f};
        return;
    }
    points_.push_back({here, 0.0f});
}

}  // namespace engine

using engine::TrailRenderer;
BUMPER_COMPONENT(TrailRenderer)
