#pragma once

#include "engine/animation/Animator.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "ui/TracedPage.h"

// The countdown over the match scene: the ready picture plays, gives way to the go picture, and
// the page removes itself. Its removal is what starts the match; the page touches no car.
class PrePlayPage : public TracedPage {
public:
    engine::WeakRef<engine::Animator> ready;
    engine::WeakRef<engine::Animator> go;

    std::string GetPageName() const override { return "PrePlayPage"; }

    void onStart() override;
    void reflect(engine::Fields& fields) override;

private:
    engine::Routine goShow();
    static engine::Routine startGame();
};
