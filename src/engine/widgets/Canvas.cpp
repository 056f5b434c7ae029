/*
 * Works out how many screen pixels one layout pixel covers, and keeps enabled canvases listed in
 * the render world. onEnable joins that list and onDisable leaves it; canvasesInOrder returns a
 * sorted copy, so the list itself keeps its order.
 */
#include "engine/widgets/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/SceneRuntime.h"
#include "engine/render/RenderWorld.h"

namespace engine {

namespace {
constexpr const char* kMatch = "matchWidthOrHeight";
constexpr const char* kExpand = "expand";
constexpr const char* kShrink = "shrink";
}  // namespace

float Canvas::scaleFactor(glm::vec2 screen) const {
    // A square screen counts as landscape, and portraitResolution applies only when both its sides
    // are positive.
    const bool portrait = screen.y > screen.x && portraitResolution.x > 0.0f && portraitResolution.y > 0.0f;
    const glm::vec2 reference = portrait ? portraitResolution : referenceResolution;
    // Keeps zero and negative sizes out of the divisions and logarithms below.
    if (reference.x <= 0.0f || reference.y <= 0.0f || screen.x <= 0.0f || screen.y <= 0.0f) return 1.0f;
    const float byWidth = screen.x / reference.x, byHeight = screen.y / reference.y;
    if (screenMatchMode == kExpand) return std::min(byWidth, byHeight);
    if (screenMatchMode == kShrink) return std::max(byWidth, byHeight);
    const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // Blends exponents, not ratios: 2560 x 720 against 1280 x 720 gives logs 1 and 0, so match 0.5
    // yields 2^0.5, about 1.41.
    const float logWidth = std::log2(screen.x / reference.x);
    const float logHeight = std::log2(screen.y / reference.y);
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

std::vector<Canvas*> canvasesInOrder(const RenderWorld& world) {
    std::vector<Canvas*> out(world.canvases.begin(), world.canvases.end());
    std::stable_sort(out.begin(), out.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

Canvas* Canvas::of(const Node& node) {
    // A disabled canvas is passed over, and the search goes on to its ancestors.
    for (const Node* n = &node; n; n = n->parent())
        if (auto* c = n->getComponent<Canvas>(); c && c->enabled()) return c;
    return nullptr;
}

void Canvas::reflect(Fields& f) {
    f.field("referenceResolution", referenceResolution);
    f.field("portraitResolution", portraitResolution);
    f.field("screenMatchMode", screenMatchMode);
    f.field("matchWidthOrHeight", matchWidthOrHeight);
    f.field("sortingOrder", sortingOrder);
}

void Canvas::onEnable() {
    if (screenMatchMode != kMatch && screenMatchMode != kExpand && screenMatchMode != kShrink) {
        log::error("Canvas on node '" + node().name() + "': unknown screenMatchMode '" + screenMatchMode +
                   "' (matchWidthOrHeight, expand or shrink); using matchWidthOrHeight");
        // Storing the fallback means enabling again does not repeat the error.
        screenMatchMode = kMatch;
    }
    runtime()->renderWorld().canvases.join(*this);
}

void Canvas::onDisable() { runtime()->renderWorld().canvases.leave(*this); }

}  // namespace engine

using engine::Canvas;
BUMPER_COMPONENT(Canvas)
