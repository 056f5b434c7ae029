#pragma once

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/widgets/Image.h"
#include "ui/TracedPage.h"

// Shown after a win: one of the congratulation pictures for a while, then the result page in
// its place.
class GameWinPage : public TracedPage {
public:
    engine::WeakRef<engine::Image> con;
    int zimianCount = 6;

    std::string GetPageName() const override { return "GameWinPage"; }

    void onStart() override;
    void reflect(engine::Fields& fields) override;

private:
    static engine::Routine showGameOverPage();
};
