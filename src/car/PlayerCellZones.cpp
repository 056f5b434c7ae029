// The car's side of the island's trigger zones: water, chickens, oil buckets, doors, ice, fog.
#include <memory>

#include "car/CarEffects.h"
#include "car/CarSounds.h"
#include "car/IceState.h"
#include "car/MoveState.h"
#include "car/PlayerCell.h"
#include "device/DestroySelf.h"
#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/run/Engine.h"
#include "match/GameController.h"
#include "match/GameEvent.h"
#include "match/WeightText.h"
#include "ui/UIManager.h"

namespace {

constexpr const char* kMatchScene = "PreScene";

void send(GameEventType type, std::any payload = {}) {
    GameEvent event;
    event.eventType = type;
    event.eventData = std::move(payload);
    UIManager::Instance().RefreshSceneByName(kMatchScene, event);
}

void spawnTimedEffect(const char* path, engine::Node& parent, float lifetime) {
    engine::Node* effect = carEffects::spawn(path, &parent);
    if (!effect) return;
    if (auto* destroy = effect->getComponent<DestroySelf>()) destroy->liveTime = lifetime;
}

}  // namespace

void PlayerCell::onTriggerEnter(engine::Collider& zone) {
    engine::Node& z = zone.node();
    if (z.compareTag("watertag")) fallIntoWater();
    else if (z.compareTag("chiken")) eatChicken(z);
    else if (z.compareTag("oilbucket")) drinkOil(z);
    else if (z.compareTag("door")) useDoor(z);
    else if (z.compareTag("ice")) enterIce();
    else if (z.compareTag("fog")) enterFog();
}

void PlayerCell::onTriggerExit(engine::Collider& zone) {
    engine::Node& z = zone.node();
    if (z.compareTag("ice")) leaveIce();
    else if (z.compareTag("fog")) leaveFog();
}

void PlayerCell::fallIntoWater() {
    // The water may be two zones where they meet: a car already out falls only once.
    if (!car.isAlive) return;
    playCarSound(*this, &CarSounds::splash);
    if (engine::Node* splash = carEffects::spawn(carEffects::kSplash, node().parent()))
        splash->setLocalPosition(node().position());
    PlayerCell* rival = GameController::instance().getPlayerCellById(car.lastCollisionId);
    if (rival && rival != this && rival->car.isAlive && collisionValidedTime > 0.0f) creditFallTo(*rival);
    car.isAlive = false;
    node().setActive(false);
    // Last, so that the match sees the car out and its rival's new weight.
    send(GameEventType::PlayerToWater);
}

// The rival that pushed this car in takes its whole weight.
void PlayerCell::creditFallTo(PlayerCell& rival) {
    const std::string weight = weightText(car.quality);
    rival.car.quality += car.quality;
    rival.car.killCount += 1;
    rival.PlayKill("+" + weight);
    engine::log::error(rival.node().name() + "quality add " + weight);
    beKilledPid = rival.car.pid;
}

void PlayerCell::eatChicken(engine::Node& chicken) {
    // Two cars may touch one chicken in the same step; its node goes only at the frame's end.
    if (chicken.isDestroying()) return;
    engine::Engine::current().destroy(chicken);
    playCarSound(*this, &CarSounds::chicken);
    car.quality += GameController::instance().chikenQuality;
    send(GameEventType::RefreshSize);
    carEffects::spawn(carEffects::kEatChicken, &node());
}

void PlayerCell::drinkOil(engine::Node& bucket) {
    if (bucket.isDestroying()) return;
    engine::Engine::current().destroy(bucket);
    playCarSound(*this, &CarSounds::oil);
    const GameController& game = GameController::instance();
    oilSpeedAddTime = game.oilAddSpeedTime;
    addSpeed = game.oilAddSpeed;
    spawnTimedEffect(carEffects::kEatOil, node(), game.oilAddSpeedTime);
    spawnTimedEffect(carEffects::kHitTrail, node(), game.oilAddSpeedTime);
}

void PlayerCell::useDoor(const engine::Node& door) {
    // The door the car arrives at must not send it straight back.
    if (lastUseDoorTime > 0.0f) return;
    lastUseDoorTime = GameController::instance().moveFreeDoorTime;
    playCarSound(*this, &CarSounds::door);
    send(GameEventType::CollisionDoor, EventCollisionDoor(car.pid, door.name()));
}

void PlayerCell::enterIce() {
    iceCount += 1;
    if (iceCount == 1) playCarSound(*this, &CarSounds::ice);
    if (!car.isMySelf && machine && iceCount >= 1) machine->changeState(std::make_unique<IceState>());
}

// A leave with the counter already at 0 (after the clean-up reset it) would lock the
// player's steering for the rest of the match.
void PlayerCell::leaveIce() {
    if (iceCount <= 0) return;
    iceCount -= 1;
    if (iceCount != 0) return;
    if (!car.isMySelf) {
        if (machine) machine->changeState(std::make_unique<MoveState>());
    } else {
        // The player steered the nose while sliding; now the car goes where it points.
        carAngle = node().localEulerAngles().y;
    }
}

void PlayerCell::enterFog() {
    fogCount += 1;
    if (fogCount < 1) return;
    if (fogCount == 1) playCarSound(*this, &CarSounds::fog);
    fogSpeed = GameController::instance().cutSpeedFog;
    if (bodyLight) bodyLight->setActive(true);
}

void PlayerCell::leaveFog() {
    if (fogCount <= 0) return;
    fogCount -= 1;
    if (fogCount != 0) return;
    fogSpeed = 1.0f;
    if (bodyLight) bodyLight->setActive(false);
    if (!car.isMySelf && machine) machine->changeState(std::make_unique<MoveState>());
}
