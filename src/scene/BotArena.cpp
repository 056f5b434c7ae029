/*
 * Runs match after match between computer cars, with no player in it. onStart opens the first
 * round; after that each onUpdate either watches the number of cars in play or counts down the
 * pause, and pauseLeft_ says which: below zero a round is on. One car or none left leads to
 * endRound, which sets pauseLeft_, and when that runs out startRound clears the old cars and sets
 * out new ones. cells_ holds weak references, so a car destroyed elsewhere simply stops counting.
 */
#include "scene/BotArena.h"

#include <cmath>
#include <memory>

#include "car/BirthState.h"
#include "car/PlayerCell.h"
#include "engine/assets/Assets.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/core/Log.h"
#include "engine/render/MeshRenderer.h"
#include "engine/run/Engine.h"
#include "match/GameController.h"
#include "match/GameData.h"
#include "match/WeightText.h"

namespace {

constexpr const char* kCarTemplate = "art/Prefabs/car1";
constexpr int kSkins = 7;

// The index must not be negative but may exceed both lists, as names and skins wrap separately:
// index 12 takes skin 12 % 7 + 1 = 6.
void dress(PlayerCell& cell, int index) {
    const std::string name =
        GameData::shownName(GameData::playerNames[static_cast<std::size_t>(index) % GameData::playerNames.size()]);
    cell.node().setName(name);
    if (engine::Text* label = cell.playerName.get()) label->text = name;
    if (engine::Node* body = cell.node().find("car"))
        if (auto* mesh = body->getComponent<engine::MeshRenderer>(); mesh && !mesh->materials.empty())
            mesh->materials.front().mainTexture = "art/Textures/car" + std::to_string(index % kSkins + 1);
}

}  // namespace

void BotArena::reflect(engine::Fields& f) {
    f.field("cars", cars);
    f.field("spawnRadius", spawnRadius);
    f.field("roundPause", roundPause);
    f.field("carLayer", carLayer);
    f.field("status", status);
}

int BotArena::carsInPlay() const {
    int n = 0;
    for (const auto& ref : cells_)
        if (const PlayerCell* cell = ref.get(); cell && cell->car.isAlive) ++n;
    return n;
}

void BotArena::onStart() { startRound(); }

void BotArena::onUpdate(float dt) {
    if (pauseLeft_ >= 0.0f) {
        pauseLeft_ -= dt;
        if (pauseLeft_ < 0.0f) startRound();
        return;
    }
    const int inPlay = carsInPlay();
    if (inPlay <= 1) endRound();
    else showStatus(inPlay);
}

void BotArena::onDestroy() { clearCars(); }

void BotArena::startRound() {
    clearCars();
    ++round_;
    GameController& game = GameController::instance();
    engine::Node* parent = carLayer ? carLayer.get() : &node();
    for (int i = 0; i < cars; ++i) {
        engine::Node* car = engine::Engine::current().assets().instantiate(kCarTemplate, parent);
        if (!car) return;  // the template's own error line says why
        auto* cell = car->getComponent<PlayerCell>();
        // Even steps round a circle: with 12 cars, i = 3 is a quarter turn, about (0, 0, 5.5) at
        // the default radius.
        const float a = 2.0f * 3.1415927f * static_cast<float>(i) / static_cast<float>(cars);
        car->setLocalPosition({spawnRadius * std::cos(a), 0.0f, spawnRadius * std::sin(a)});
        // Adding the round moves every name and skin on by one place each round.
        dress(*cell, i + round_);
        cell->car.pid = i + 2;  // computer cars count from 2; 1 is the player's
        cell->car.isStart = true;
        cell->setStateMachineState(std::make_unique<BirthState>());
        game.addPlayerCell(cell);
        cells_.emplace_back(cell);
    }
    game.isOver = false;
    game.AIStartMove = true;
    // No count is ever -1, so the next showStatus writes its line even if the count matches the
    // last one shown, and replaces endRound's text.
    shownInPlay_ = -1;
    showStatus(carsInPlay());
}

void BotArena::endRound() {
    const PlayerCell* winner = nullptr;
    for (const auto& ref : cells_)
        if (const PlayerCell* cell = ref.get(); cell && cell->car.isAlive) winner = cell;
    if (winner)
        engine::log::info("round " + std::to_string(round_) + ": " + winner->node().name() + " wins, weight " +
                          weightText(winner->car.quality) + ", " + std::to_string(winner->car.killCount) +
                          " pushed in");
    else engine::log::info("round " + std::to_string(round_) + ": nobody is left");
    GameController::instance().AIStartMove = false;
    // From the next frame onUpdate only counts this down, so a round's end is logged once.
    pauseLeft_ = roundPause;
    if (status) status->text = winner ? winner->node().name() + " wins!" : "Nobody wins";
}

void BotArena::clearCars() {
    GameController::instance().clearEnemyCell();
    // onDestroy comes here too, so the engine is asked for only while one exists.
    for (auto& ref : cells_)
        if (PlayerCell* cell = ref.get(); cell && engine::Engine::exists())
            engine::Engine::current().destroy(cell->node());
    cells_.clear();
}

void BotArena::showStatus(int inPlay) {
    if (!status || inPlay == shownInPlay_) return;
    shownInPlay_ = inPlay;
    status->text = "Round " + std::to_string(round_) + ": " + std::to_string(inPlay) + " cars left";
}

BUMPER_COMPONENT(BotArena)
