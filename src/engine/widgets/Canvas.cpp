#include "engine/widgets/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/core/Node.h"

namespace engine {

namespace {
std::vector<Canvas*>& liveCanvases() {
    static std::vector<Canvas*> canvases;
    return canvases;
}
}  // namespace

float Canvas::scaleFactor(glm::vec2 screen) const {
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f || screen.x <= 0.0f || screen.y <= 0.0f)
        return 1.0f;
    const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    const float logWidth = std::log2(screen.x / referenceResolution.x);
    const float logHeight = std::log2(screen.y / referenceResolution.y);
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

std::vector<Canvas*> Canvas::all() {
    std::vector<Canvas*> out = liveCanvases();
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

Canvas* Canvas::of(const Node& node) {
    for (const Node* n = &node; n; n = n->parent())
        if (auto* c = n->getComponent<Canvas>(); c && c->enabled()) return c;
    return nullptr;
}

void Canvas::reflect(Fields& f) {
    f.field("referenceResolution", referenceResolution);
    f.field("matchWidthOrHeight", matchWidthOrHeight);
    f.field("sortingOrder", sortingOrder);
}

void Canvas::onEnable() { liveCanvases().push_back(this); }

void Canvas::onDisable() { std::erase(liveCanvases(), this); }

}  // namespace engine

using engine::Canvas;
BUMPER_COMPONENT(Canvas)
