#pragma once

#include <string>

#include "engine/core/Component.h"
#include "ui/ClickBinding.h"

// A sound effect that a template names by resource path: played by code or by an animation
// event (`play`), on the node's first frame (`playOnStart`), or at each click of the button on the
// same node (`playOnClick`). It plays to its end even when its node goes, and not at all while
// the sound is switched off.
class SoundEffect : public engine::Component {
public:
    std::string clip;
    float volume = 1.0f;
    bool playOnStart = false;
    bool playOnClick = false;

    void play();

    void reflect(engine::Fields& fields) override;
    void onStart() override;
    void onDestroy() override;

private:
    ClickBinding click_;
};
