#include "pages/StartScene.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/run/Engine.h"
#include "engine/settings/Settings.h"
#include "match/GameController.h"
#include "match/StoredKeys.h"
#include "ui/UIManager.h"

void StartScene::onStart() {
    const engine::Settings& settings = engine::Engine::current().settings();
    const std::string playerName = settings.getString(storedKeys::kPlayerName.name, "");
    // A value outside the key's range (an edited or foreign file) reads as its default.
    const int playerSkin = readStored(storedKeys::kPlayerSkin);
    // The store switches vibration on where the key was never written, unlike the match-wide
    // default.
    const int isShake = readStored(storedKeys::kIsShake);

    GameController& game = GameController::instance();
    game.isShake = isShake;
    game.mainPlayerSkin = playerSkin;
    game.playerName = playerName;

    startRoutine(startChange());
}

engine::Routine StartScene::startChange() {
    co_await engine::wait(1.0f);
    UIManager::Instance().ReplaceScene("PreScene");
}

BUMPER_COMPONENT(StartScene)
