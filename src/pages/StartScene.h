#pragma once

#include <string>

#include "engine/core/Routine.h"
#include "ui/UIPage.h"

// The scene page of the start scene, the first scene of the game: on its first frame it copies
// the stored name, skin and vibration switch into the match-wide settings, and a second later it
// has the manager replace the start scene with the match scene.
class StartScene : public UIPage {
public:
    std::string GetPageName() const override { return "StarScene"; }

    void onStart() override;

private:
    // Holds nothing of the page: it ends with the start scene's unload.
    static engine::Routine startChange();
};
