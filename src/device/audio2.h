#pragma once

#include "engine/core/Object.h"
#include "engine/widgets/Image.h"

// The sound switch, on the node that plays the music, whose parent is the switch's button: it
// applies the stored choice ("music": 0 on, 1 off) on its first frame and flips it on each click
// (the button's click is bound to musicBtn in the scene). Off only mutes, so switching on again
// goes on where the music is by then; the sound effects go off and on with the music.
class audio2 : public engine::Component {
public:
    engine::WeakRef<engine::Image> CloseImg;  // its picture is the button face while the music is off
    engine::WeakRef<engine::Image> OpenImg;   // ... and this one while it is on

    void musicBtn();

    void reflect(engine::Fields& fields) override;
    void onStart() override;

private:
    void music();
    void show(bool on);
};
