#include "pages/GameWinPage.h"

#include <string>

#include "device/android.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/run/Engine.h"
#include "match/GameController.h"
#include "ui/UIManager.h"

// The picture comes from the run's own random numbers, so that a seeded run shows the same one.
void GameWinPage::onStart() {
    const int n = engine::Engine::current().random().rangeInt(0, zimianCount - 1) + 1;
    if (con) con->sprite = "UIPic/zimian" + std::to_string(n);
    startRoutine(showGameOverPage());
}

engine::Routine GameWinPage::showGameOverPage() {
    co_await engine::wait(GameController::instance().winPageStayTime);
    UIManager& manager = UIManager::Instance();
    manager.PopPage();
    manager.PushPage("Prefab/GameOverPage");
    android::callOnInstance("yuansheng");
}

// zimianCount is the page's own, not the template's.
void GameWinPage::reflect(engine::Fields& f) { f.field("con", con); }

BUMPER_COMPONENT(GameWinPage)
