/*
 * Walks from a node up through its parents, and a single destroying or canvas node on the way
 * rules it out.
 */
#include "engine/render/RenderWorld.h"

#include <algorithm>

#include "engine/core/Node.h"

namespace engine {

bool RenderWorld::drawnInWorld(const Node& node, const std::vector<const Node*>& canvasNodes) {
    // The walk begins at the node itself, so a canvas node in the list counts as not drawn in the
    // world too.
    for (const Node* n = &node; n; n = n->parent())
        if (n->isDestroying() || std::find(canvasNodes.begin(), canvasNodes.end(), n) != canvasNodes.end())
            return false;
    return true;
}

}  // namespace engine
