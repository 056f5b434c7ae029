#pragma once

#include <vector>

#include <glm/vec2.hpp>

namespace engine {

class Canvas;
class Node;
class Widget;

// An axis-aligned rectangle in screen pixels, y up, origin at the bottom left.
struct Rect {
    glm::vec2 min{0.0f};
    glm::vec2 size{0.0f};

    glm::vec2 max() const { return min + size; }
    glm::vec2 center() const { return min + size * 0.5f; }
    bool contains(glm::vec2 p) const {
        return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y;
    }
};

// One node of a canvas as laid out on the screen.
struct LaidOutNode {
    Node* node;
    Rect rect;
    // Screen pixels per reference pixel here: the canvas scale times the nodes' own scales.
    glm::vec2 scale;
};

// The rectangle of a widget inside its parent's rectangle: anchors pick fractions of the parent,
// then the pivot lands anchoredPosition away from its anchor point and the size grows by
// sizeDelta; reference pixels count `scale` screen pixels.
Rect placeInParent(const Widget& widget, const Rect& parent, float scale, glm::vec2 extraOffset = {});

// Every active node under the canvas (its own node first), depth first in drawing order: later
// entries are drawn over earlier ones. A node's local position (x, y) moves it by that many
// reference pixels and its local scale (x, y) scales it and its children about its pivot.
std::vector<LaidOutNode> layoutCanvas(const Canvas& canvas, glm::vec2 screenSize);

}  // namespace engine
