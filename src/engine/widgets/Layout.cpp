/*
 * Turns a canvas's node tree into a flat list of screen rectangles. The walk carries two things
 * down: the parent's rectangle before any node scaling, and an affine map that gathers the node
 * scales. Keeping them apart lets anchors work on unscaled sizes, with each scale applied once,
 * when the rectangle is stored.
 */
#include "engine/widgets/Layout.h"

#include "engine/core/Node.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Widget.h"

namespace engine {

namespace {

// Maps layout coordinates to the screen: screen = offset + scale * layout, per axis. Node
// scales make it differ from the identity.
struct Affine {
    glm::vec2 offset{0.0f};
    glm::vec2 scale{1.0f};

    glm::vec2 apply(glm::vec2 p) const { return offset + scale * p; }
    Rect apply(const Rect& r) const { return {apply(r.min), r.size * scale}; }
};

struct Walker {
    float canvasScale;
    std::vector<LaidOutNode>& out;

    void visit(Node& node, const Rect& parentLayout, const Affine& parentMap) {
        // Returning here drops the whole subtree, not just this node.
        if (!node.activeSelf()) return;
        const Widget* widget = nullptr;
        // The first enabled widget places the node; with none, the node takes its parent's size.
        for (Widget* w : node.getComponents<Widget>())
            if (w->enabled()) {
                widget = w;
                break;
            }
        const glm::vec2 shift = glm::vec2(node.localPosition());
        Rect layout = widget ? placeInParent(*widget, parentLayout, canvasScale, shift)
                             : Rect{parentLayout.min + shift * canvasScale, parentLayout.size};
        const glm::vec2 pivot = widget ? widget->pivot : glm::vec2(0.5f);
        const glm::vec2 pivotPoint = layout.min + pivot * layout.size;
        const glm::vec2 local(node.localScale());
        // Chosen so that the pivot point stays where the parent's map puts it. With an identity
        // parent, pivot point 100 and local scale 2, the offset is -100: 100 stays at 100 and 150
        // goes to 200.
        const Affine map{parentMap.offset + parentMap.scale * pivotPoint * (1.0f - local), parentMap.scale * local};
        out.push_back({&node, map.apply(layout), map.scale * canvasScale});
        // Children get the unscaled layout; passing the mapped rectangle would scale them twice.
        for (std::size_t i = 0; i < node.childCount(); ++i) visit(node.child(i), layout, map);
    }
};

}  // namespace

Rect placeInParent(const Widget& w, const Rect& parent, float scale, glm::vec2 extraOffset) {
    const glm::vec2 anchorLo = parent.min + w.anchorMin * parent.size;
    const glm::vec2 anchorHi = parent.min + w.anchorMax * parent.size;
    // On one axis, with a parent of 0 to 1000, scale 2, anchors and pivot at 0.5, sizeDelta 100
    // and position 10, the size is 200, the pivot point 520 and the minimum 420. Anchors 0 and 1
    // with sizeDelta -20 stretch it to 960.
    const glm::vec2 size = (anchorHi - anchorLo) + w.sizeDelta * scale;
    const glm::vec2 anchorAtPivot = anchorLo + (anchorHi - anchorLo) * w.pivot;
    const glm::vec2 pivotPoint = anchorAtPivot + (w.anchoredPosition + extraOffset) * scale;
    return {pivotPoint - w.pivot * size, size};
}

std::vector<LaidOutNode> layoutCanvas(const Canvas& canvas, glm::vec2 screenSize) {
    std::vector<LaidOutNode> out;
    const float scale = canvas.scaleFactor(screenSize);
    Walker walker{scale, out};
    // The canvas itself covers the screen; its own transform does not move it.
    Node& root = canvas.node();
    out.push_back({&root, Rect{{0.0f, 0.0f}, screenSize}, glm::vec2(scale)});
    for (std::size_t i = 0; i < root.childCount(); ++i)
        walker.visit(root.child(i), Rect{{0.0f, 0.0f}, screenSize}, Affine{});
    return out;
}

}  // namespace engine
