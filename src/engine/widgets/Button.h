#pragma once

#include "engine/core/Signal.h"
#include "engine/widgets/Widget.h"

namespace engine {

// A clickable area; its face is the Image on the same node, if any.
class Button : public Widget {
public:
    Signal<> onClick;
    bool interactable = true;

    // A click as the player makes it: handlers run only on a live, interactable button.
    void click();

    void reflect(Fields& fields) override;
};

}  // namespace engine
