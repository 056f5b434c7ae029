#pragma once

#include "engine/core/Object.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "ui/ClickBinding.h"
#include "ui/TracedPage.h"

// Closes every match: the player's place, kills and who knocked the player out; continue goes
// back to the match scene's menu with a new map.
class GameOverPage : public TracedPage {
public:
    engine::WeakRef<engine::Text> rankText;
    engine::WeakRef<engine::Text> killText;
    engine::WeakRef<engine::Button> goonBtn;
    engine::WeakRef<engine::Button> noAdbtn;
    engine::WeakRef<engine::Text> info;

    std::string GetPageName() const override { return "GameOverPage"; }

    void goonBtnClicked();
    void noAdBtnClicked();

    void onEnable() override;
    void onStart() override;
    void onDestroy() override;
    void reflect(engine::Fields& fields) override;

private:
    ClickBinding goonClick_;
    ClickBinding noAdClick_;
};
