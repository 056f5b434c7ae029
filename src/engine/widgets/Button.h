#pragma once

#include <glm/vec4.hpp>

#include "engine/core/Signal.h"
#include "engine/widgets/Widget.h"

namespace engine {

// A clickable area; its face is the Image on the same node, if any. A press that ends over the
// button is a click; while the pointer is held down on it the face is tinted by pressedTint.
class Button : public Widget {
public:
    Signal<> onClick;
    bool interactable = true;
    glm::vec4 pressedTint{0.75f, 0.75f, 0.75f, 1.0f};

    // A click as the player makes it: handlers run only on a live, interactable button.
    void click();

    bool pressed() const { return pressed_ && isLive() && interactable; }
    void setPressed(bool pressed) { pressed_ = pressed; }

    void reflect(Fields& fields) override;
    void onDisable() override { pressed_ = false; }

private:
    bool pressed_ = false;
};

}  // namespace engine
