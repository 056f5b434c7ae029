#pragma once

#include "engine/core/Component.h"

// Takes two animation events of the kill text over a car: one puts the text back into its
// hidden state "killtext0", the other freezes the animation where it is.
class ChangeTextState : public engine::Component {
public:
    void ASetInVisible();
    void stopAnimation();
};
