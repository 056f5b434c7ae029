#pragma once

#include <glm/vec2.hpp>

#include "engine/core/Component.h"

namespace engine {

// The rectangle of a UI element, laid out against its parent's rectangle: anchors are fractions
// of the parent (0,0 bottom left, 1,1 top right); position and size are in reference pixels.
// A node with no widget lays its children out over its parent's whole rectangle.
class Widget : public Component {
public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 anchoredPosition{0.0f, 0.0f};
    glm::vec2 sizeDelta{100.0f, 100.0f};
    // Whether it takes clicks and touches, so that swipes over it can be held back.
    bool raycastTarget = true;

    void reflect(Fields& fields) override;
};

}  // namespace engine
