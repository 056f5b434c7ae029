/*
 * Carries the match scene from menu to play and back. onStart binds the buttons and shows the menu
 * through startNewGame; StartGame hides it, calls initEnemyCell and pushes the countdown page;
 * play opens only when that page's pop message reaches OnUIMessage. Game events arrive through
 * Refresh, and StartNewGame among them leads back to the menu. The match-wide state lives in
 * GameController, which these steps and onUpdate share.
 */
#include "scene/PreScene.h"

#include "car/PlayerCell.h"
#include "engine/assets/Assets.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/core/Log.h"
#include "engine/run/Engine.h"
#include "engine/settings/Settings.h"
#include "match/GameController.h"
#include "match/GameData.h"
#include "match/GameEvent.h"
#include "match/StoredKeys.h"
#include "ui/UIManager.h"

namespace {
constexpr int kNameLimit = 5;
constexpr const char* kCountdownPage = "PrePlayPage";
}  // namespace

// The tiers' names in the run's language ("青铜" to "王者" in the default one).
PreScene::PreScene() {
    engine::Texts& texts = engine::Engine::current().assets().texts();
    // Keys run from "rank.0" to "rank.6", one per slot of rankNames. The constructor needs a
    // running engine for this.
    for (std::size_t t = 0; t < rankNames.size(); ++t) rankNames[t] = texts.get("rank." + std::to_string(t));
}

void PreScene::reflect(engine::Fields& f) {
    f.field("startBtn", startBtn);
    f.field("LeftBtn", LeftBtn);
    f.field("RightBtn", RightBtn);
    f.field("userNameInputField", userNameInputField);
    f.field("score", score);
    f.field("PreScenePage", PreScenePage);
    f.field("PlayingPage", PlayingPage);
    f.field("animator", animator);
    f.field("PhysicLayer", PhysicLayer);
    f.field("MapAndPlayerLayer", MapAndPlayerLayer);
    f.field("rankingImg", rankingImg);
    f.field("rankingText", rankingText);
    f.field("shakeBtn", shakeBtn);
    f.field("loseSound", loseSound);
    f.field("practiceNotice", practiceNotice);
}

void PreScene::onEnable() {
    engine::Gestures& gestures = engine::Engine::current().gestures();
    gestures.alwaysSendSwipe = true;
    gestures.uiCompatibilityMode = false;
    // The handlers capture this, so the ids are kept for onDisable to disconnect them; connecting
    // twice without it would overwrite the ids and leave the first handlers attached.
    swipeId_ = gestures.swipe.connect([this](const engine::Gesture& g) { On_Swipe(g); });
    swipeStartId_ = gestures.swipeStart.connect([this](const engine::Gesture& g) { On_SwipeStart(g); });
    swipeEndId_ = gestures.swipeEnd.connect([this](const engine::Gesture& g) { On_SwipeEnd(g); });
}

void PreScene::onDisable() {
    engine::Gestures& gestures = engine::Engine::current().gestures();
    gestures.swipe.disconnect(swipeId_);
    gestures.swipeStart.disconnect(swipeStartId_);
    gestures.swipeEnd.disconnect(swipeEndId_);
}

void PreScene::onStart() {
    // The skin buttons write their choice without a save; the store saves it with the write.
    saveChoicesAtOnce(engine::Engine::current().settings());
    startClick_.bind(startBtn, [this] { StartGame(); });
    leftClick_.bind(LeftBtn, [this] { OnLeftBtnClicked(); });
    rightClick_.bind(RightBtn, [this] { OnRightBtnClicked(); });
    shakeClick_.bind(shakeBtn, [this] { OnShakeBtnClicked(); });
    if (engine::InputField* field = userNameInputField.get()) {
        field->characterLimit = kNameLimit;
        const std::string& name = GameController::instance().playerName;
        if (!name.empty()) field->setText(GameData::shownName(name));
    }
    // Without this the end of the countdown would not reach OnUIMessage and the match would stay
    // closed. onDestroy takes the registration back, as the manager is shared and must not call a
    // page that is gone.
    UIManager::Instance().RegisterUIMessage(kCountdownPage, UIMEssageType::PopPage, *this);
    startNewGame();
    if (engine::Animator* a = animator.get()) {
        a->speed = 1.0f;
        a->play("water");
    }
}

// gameStartTime measures the time since the last item was due, not the length of the match, and
// stays at zero while the match is over.
void PreScene::onUpdate(float dt) {
    GameController& game = GameController::instance();
    if (game.isOver) game.gameStartTime = 0.0f;
    else game.gameStartTime += dt;
    if (game.gameStartTime > game.timeRate) {
        // Subtracting keeps the remainder, so the pace does not drift: with a timeRate of 5,
        // reaching 5.02 carries 0.02 over. At most one item comes per frame; after a long frame
        // the rest follow on the next ones.
        game.gameStartTime -= game.timeRate;
        generateItem();
    }
}

void PreScene::onDestroy() {
    startClick_.unbind();
    leftClick_.unbind();
    rightClick_.unbind();
    shakeClick_.unbind();
    UIManager::Instance().UnRegisterUIMessage(kCountdownPage, UIMEssageType::PopPage, *this);
}

// Reached both from onStart and from the StartNewGame event, so it has to put the display right
// from whatever state the last match left.
void PreScene::startNewGame() {
    if (engine::Image* menu = PreScenePage.get()) menu->node().setActive(true);
    // The end of a match hides the playing display; a match given up before its end (one without
    // computer cars) has not.
    if (engine::Image* playing = PlayingPage.get()) playing->node().setActive(false);
    refreshPreScenePage();
    GameController::instance().MVPPid = 0;
    generateMapInfo();
}

void PreScene::StartGame() {
    // An empty field changes nothing, so the name already in GameController stays. A typed one
    // goes to the settings for later runs and to GameController for this one.
    if (engine::InputField* field = userNameInputField.get(); field && !field->text().empty()) {
        engine::Settings& settings = engine::Engine::current().settings();
        settings.setString(storedKeys::kPlayerName.name, field->text());
        settings.save();
        GameController::instance().playerName = field->text();
    }
    if (engine::Image* menu = PreScenePage.get()) menu->node().setActive(false);
    initEnemyCell();
    // No car is released here: the isStart flags wait until the countdown page pops.
    UIManager::Instance().PushPage("Prefab/PrePlayPage");
}

void PreScene::OnUIMessage(UIMEssageType type, const std::string& name) {
    if (type != UIMEssageType::PopPage || name != kCountdownPage) return;
    if (engine::Image* playing = PlayingPage.get()) playing->node().setActive(true);
    GameController& game = GameController::instance();
    game.isOver = false;
    game.AIStartMove = true;
    // The player's car and the others are released in the same call, so nobody gets a head start.
    // References to cars that are gone are skipped.
    if (PlayerCell* me = mySelfPlayerCell()) me->car.isStart = true;
    for (const auto& ref : game.getAllCell())
        if (PlayerCell* cell = ref.get(); cell && !cell->car.isMySelf) cell->car.isStart = true;
    // Practice: nobody can push the player's car off. A run of matches says so as it ends one.
    if (engine::Node* notice = practiceNotice.get()) notice->setActive(game.enemyCout == 0);
    if (game.enemyCout == 0 && engine::Engine::current().isDrawing())
        engine::log::error("enemyCout is 0: without computer cars this match cannot end (close the window to stop)");
}

void PreScene::Refresh(const std::any& obj) {
    // The pointer form of any_cast gives null instead of throwing, so anything but a GameEvent
    // held by value is ignored.
    const auto* event = std::any_cast<GameEvent>(&obj);
    if (!event) return;
    switch (event->eventType) {
        case GameEventType::PlayerToWater: onPlayerToWater(); break;
        case GameEventType::StartNewGame: startNewGame(); break;
        case GameEventType::RefreshSize:
            refreshAllPlayerSize();
            setMVPTag();
            break;
        case GameEventType::CollisionDoor: onCollisionDoor(*event); break;
    }
}

// Looked up afresh on each call through the weak reference; null when the car is not set or
// already destroyed, so callers must test it.
PlayerCell* PreScene::mySelfPlayerCell() const {
    engine::Node* node = mySelfCell.get();
    return node ? node->getComponent<PlayerCell>() : nullptr;
}

BUMPER_COMPONENT(PreScene)
