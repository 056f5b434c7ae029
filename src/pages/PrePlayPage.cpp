#include "pages/PrePlayPage.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/core/Node.h"
#include "match/GameController.h"
#include "ui/UIManager.h"

namespace {
constexpr const char* kStartTrigger = "Start";
}

void PrePlayPage::onStart() {
    startRoutine(goShow());
    startRoutine(startGame());
    if (ready) ready->setTrigger(kStartTrigger);
}

engine::Routine PrePlayPage::goShow() {
    co_await engine::wait(GameController::instance().readyTime);
    if (ready) ready->node().setActive(false);
    if (go) go->setTrigger(kStartTrigger);
}

// Pops the top page, whichever it is: another page pushed over the countdown would go instead
// and the match would not start.
engine::Routine PrePlayPage::startGame() {
    co_await engine::wait(GameController::instance().showPrePlayPageTime);
    UIManager::Instance().PopPage();
}

void PrePlayPage::reflect(engine::Fields& f) {
    f.field("ready", ready);
    f.field("go", go);
}

BUMPER_COMPONENT(PrePlayPage)
