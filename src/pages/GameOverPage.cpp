#include "pages/GameOverPage.h"

#include <string>

#include "car/PlayerCell.h"
#include "device/android.h"
#include "engine/assets/Assets.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/run/Engine.h"
#include "match/GameController.h"
#include "match/GameEvent.h"
#include "ui/UIManager.h"

void GameOverPage::goonBtnClicked() {
    UIManager& manager = UIManager::Instance();
    manager.PopPage();
    GameEvent event;
    event.eventType = GameEventType::StartNewGame;
    manager.RefreshSceneByName("PreScene", event);
    android::callOnInstance("yuansheng");
}

void GameOverPage::noAdBtnClicked() {}

// The texts are filled while the manager creates the page, before its data: the place is the
// one at the moment the page shows, so cars that fell during the delay improve it. Without the
// player's car (a page shown outside a match) it reads as a loss with no kills.
void GameOverPage::onEnable() {
    GameController& game = GameController::instance();
    const int alive = game.getAliveCount();
    const PlayerCell* me = game.getMainPayerCell();
    const int place = me && me->car.isAlive ? 1 : alive + 1;
    if (rankText) rankText->text = std::to_string(place);
    if (killText) killText->text = std::to_string(me ? me->car.killCount : 0);
    if (!info) return;
    info->text.clear();
    if (!me || me->beKilledPid == 0) return;
    if (const PlayerCell* killer = game.getPlayerCellById(me->beKilledPid)) {
        const std::string name = killer->playerName ? killer->playerName->text : std::string();
        info->text = engine::Engine::current().assets().texts().format("result.knockedOutBy", {name});
    }
}

void GameOverPage::onStart() {
    goonClick_.bind(goonBtn, [this] { goonBtnClicked(); });
    noAdClick_.bind(noAdbtn, [this] { noAdBtnClicked(); });
}

void GameOverPage::onDestroy() {
    goonClick_.unbind();
    noAdClick_.unbind();
}

void GameOverPage::reflect(engine::Fields& f) {
    f.field("rankText", rankText);
    f.field("killText", killText);
    f.field("goonBtn", goonBtn);
    f.field("noAdbtn", noAdbtn);
    f.field("info", info);
}

BUMPER_COMPONENT(GameOverPage)
