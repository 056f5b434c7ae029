#pragma once

#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"

namespace engine {

// The root of a screen-space UI: the widgets under its node are laid out over the whole screen
// and drawn over the 3D view. Layout is designed against a reference resolution and scaled with
// the screen the way phone UIs are: matchWidthOrHeight 0 scales with the width, 1 with the
// height, values between blend the two (on a log scale, so that 0.5 treats portrait and
// landscape screens alike). A blend can still overflow a screen of another shape (a 1280 x 720
// layout on a 720 x 1280 phone at 0.5 keeps scale 1), so screenMatchMode "expand" scales by the
// smaller ratio instead: the whole reference rectangle always fits, and the screen's extra room
// goes to the anchors. "shrink" takes the larger ratio (the screen is filled, edges may be cut).
// Widgets that have no canvas above them are drawn in the 3D world.
class RenderWorld;

class Canvas : public Component {
public:
    glm::vec2 referenceResolution{1280.0f, 720.0f};
    // When set, the layout of a screen taller than wide is designed against this instead, so
    // that a phone held upright lays the widgets out over its height rather than shrinking the
    // landscape layout into its middle.
    glm::vec2 portraitResolution{0.0f, 0.0f};
    std::string screenMatchMode = "matchWidthOrHeight";  // or "expand", "shrink"
    float matchWidthOrHeight = 0.5f;
    int sortingOrder = 0;  // higher canvases are drawn over lower ones

    // Screen pixels per reference pixel on a screen of this size.
    float scaleFactor(glm::vec2 screenSize) const;

    // The nearest canvas at or above this node, or null.
    static Canvas* of(const Node& node);

    void reflect(Fields& fields) override;
    void onEnable() override;
    void onDisable() override;
};

// The render world's live canvases, lowest sortingOrder first (ties in the order they came to life).
std::vector<Canvas*> canvasesInOrder(const RenderWorld& world);

}  // namespace engine
