#include "engine/render/RenderWorld.h"

#include <algorithm>

#include "engine/core/Node.h"
#include "engine/widgets/Canvas.h"

namespace engine {

std::vector<Canvas*> RenderWorld::canvasesInOrder() const {
    std::vector<Canvas*> out(canvases.begin(), canvases.end());
    std::stable_sort(out.begin(), out.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

bool RenderWorld::drawnInWorld(const Node& node, const std::vector<const Node*>& canvasNodes) {
    for (const Node* n = &node; n; n = n->parent())
        if (n->isDestroying() || std::find(canvasNodes.begin(), canvasNodes.end(), n) != canvasNodes.end())
            return false;
    return true;
}

}  // namespace engine
