// Match events: falls, sizes and the crown, the doors, the end of a match and the rank.
#include <cmath>
#include <string>

#include <glm/vec2.hpp>

#include "car/CarEffects.h"
#include "car/PlayerCell.h"
#include "engine/animation/Animator.h"
#include "engine/assets/Assets.h"
#include "engine/core/Layers.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/run/Engine.h"
#include "engine/settings/Settings.h"
#include "match/GameController.h"
#include "match/GameEvent.h"
#include "match/Heading.h"
#include "match/StoredKeys.h"
#include "scene/PreScene.h"
#include "ui/UIManager.h"

namespace {

constexpr const char* kConfetti = "art/Effects/Prefabs/ConfettiShowerRainbow";
// Equals the seven tiers of five levels that the menu can show.
constexpr int kTopLevel = 35;
constexpr int kTestedHeadings = 200;
constexpr float kLookAheadSeconds = 1.5f;
constexpr float kPi = 3.1415927f;

// Accepts null, so callers can pass the result of a lookup straight in.
bool isAlive(const PlayerCell* cell) { return cell && cell->car.isAlive; }

}  // namespace

// Runs when a car has fallen, be it the player's or another. If the player's car is still alive,
// sizes and kills are refreshed and the match is won once no other car is left; if not, it is
// lost. The early return on isOver means that the end of a match, with its page and rank change,
// is handled once.
void PreScene::onPlayerToWater() {
    GameController& game = GameController::instance();
    if (game.isOver) return;
    PlayerCell* me = game.getMainPayerCell();
    if (!me) return;
    bool won = false;
    if (me->car.isAlive) {
        refreshKillCount();
        refreshAllPlayerSize();
        if (game.getAliveCount() <= 1) game.isOver = won = true;
    } else {
        game.isOver = true;
    }
    // Must come before celebrateWin, which shows the winner's crown even where this call has just
    // hidden it.
    setMVPTag();
    if (!game.isOver) return;
    if (won) {
        celebrateWin();
        startRoutine(showGameWinPage());
    } else {
        if (PlayingPage) PlayingPage->node().setActive(false);
        if (loseSound) loseSound->play();
        startRoutine(showGameOverPage());
    }
    saveRank();
}

void PreScene::celebrateWin() {
    PlayerCell* me = GameController::instance().getMainPayerCell();
    if (me && me->crow) {
        me->crow->setActive(true);
        if (auto* a = me->crow->getComponent<engine::Animator>()) a->play("crown");
    }
    if (PlayingPage) PlayingPage->node().setActive(false);
    // The confetti is put under PhysicLayer, so the next deleteAllEnemy removes it with the
    // computer cars.
    engine::Node* confetti = carEffects::spawn(kConfetti, PhysicLayer.get());
    if (confetti && mySelfCell) {
        const glm::vec3 at = mySelfCell->localPosition();
        confetti->setLocalPosition({at.x, 1.0f, at.z});
    }
}

void PreScene::refreshKillCount() {
    const PlayerCell* me = mySelfPlayerCell();
    if (engine::Text* text = score.get())
        text->text = engine::Engine::current().assets().texts().format("hud.kills",
                                                                       {std::to_string(me ? me->car.killCount : 0)});
}

void PreScene::refreshAllPlayerSize() {
    // Cars that are out keep the size they had.
    for (const auto& ref : GameController::instance().allCell)
        if (PlayerCell* cell = ref.get(); isAlive(cell)) setPlayerSize(*cell);
}

// The crown goes only to a car heavier than the starting weight, stays on a tie, and passes to
// a strictly heavier car or when its holder is out (or gone).
void PreScene::setMVPTag() {
    GameController& game = GameController::instance();
    const PlayerCell* best = game.getMaxQualityCell();
    if (!best) return;
    // If no car is above 1.0, MVPPid stays as it is. An MVPPid of 0 means that nobody has the
    // crown yet.
    if (best->car.quality > 1.0f) {
        if (game.MVPPid == 0) {
            game.MVPPid = best->car.pid;
        } else {
            const PlayerCell* holder = game.getPlayerCellById(game.MVPPid);
            // With the holder at 1.4, a best of 1.4 changes nothing and 1.6 takes the crown.
            // isAlive is tested first because holder may be null.
            if (!isAlive(holder) || best->car.quality > holder->car.quality) game.MVPPid = best->car.pid;
        }
    }
    // Hides the crown on each living car before showing one, so the former holder does not keep
    // his.
    for (const auto& ref : game.allCell)
        if (PlayerCell* cell = ref.get(); isAlive(cell) && cell->crow) cell->crow->setActive(false);
    if (game.MVPPid == 0) return;
    if (PlayerCell* holder = game.getPlayerCellById(game.MVPPid); holder && holder->crow) holder->crow->setActive(true);
}

// Pushes the page only after the delay, which leaves time for the crown and the confetti to be
// seen.
engine::Routine PreScene::showGameWinPage() {
    co_await engine::wait(GameController::instance().delayTimeToShowGameOverPage);
    UIManager::Instance().PushPage("Prefab/GameWinPage");
}

engine::Routine PreScene::showGameOverPage() {
    co_await engine::wait(GameController::instance().delayTimeToShowGameOverPage);
    UIManager::Instance().PushPage("Prefab/GameOverPage");
}

void PreScene::saveRank() {
    GameController& game = GameController::instance();
    const int alive = game.getAliveCount();
    // A living player is the winner here, because saveRank is called only once the match is over.
    if (isAlive(game.getMainPayerCell())) {
        game.playerLevel += 1;
        // alive + 1 is the place the player finished in. With five cars left he is sixth and loses
        // a level; with four left he is fifth and keeps it. Levels 1 to 5 are never lowered, so
        // level 6 can drop to 5 but no further.
        if (game.playerLevel > kTopLevel) game.playerLevel = kTopLevel;
    } else if (alive + 1 > 5 && game.playerLevel > 5) {
        game.playerLevel -= 1;
        if (game.playerLevel <= 0) game.playerLevel = 1;
    }
    engine::Engine::current().settings().setInt(storedKeys::kPlayerLevel.name, game.playerLevel);
    engine::Engine::current().settings().save();
}

void PreScene::onCollisionDoor(const GameEvent& event) {
    // The pointer form of any_cast gives null for data of another type instead of throwing, so
    // such an event is ignored.
    const auto* door = std::any_cast<EventCollisionDoor>(&event.eventData);
    if (!door) return;
    PlayerCell* cell = GameController::instance().getPlayerCellById(door->cellPid);
    if (!cell) return;
    engine::Node* target = nullptr;
    if (door->doorName == "door1") target = door2.get();
    else if (door->doorName == "door2") target = door1.get();
    // A door already cleared away moves nobody.
    if (target && !target->isDestroying() && map) {
        // The door's position is local to the map and knows nothing of its scale, while the car is
        // not under the map. A door at x = 10 on an island scaled to 0.7 therefore puts the car at
        // x = 7. The car keeps its own height.
        const glm::vec3 t = target->localPosition();
        const float s = map->localScale().x;
        engine::Node& car = cell->node();
        car.setLocalPosition({t.x * s, car.localPosition().y, t.z * s});
    }
    if (!cell->car.isMySelf) return;
    // The search starts from the car's position, so the car must already have been moved.
    const float heading = searchHeadingAfterDoor(*cell);
    cell->node().setLocalEulerAngles({0.0f, heading, 0.0f});
    // On ice the car keeps its direction of travel and only the body turns.
    if (cell->iceCount == 0) cell->carAngle = heading;
}

// A heading whose next 1.5 s of driving crosses neither the island's edge nor a rock; after 200
// tested draws the next one is taken as it comes.
float PreScene::searchHeadingAfterDoor(const PlayerCell& cell) const {
    engine::PhysicsWorld& physics = engine::Engine::current().physics();
    const GameController& game = GameController::instance();
    const glm::vec3 p = cell.node().position();
    const int edgeMask = engine::Layers::mask("cc");
    const int rockMask = engine::Layers::mask("rock_c");
    const engine::SphereCollider* sphere = cell.sphereCollider();
    // The collider's radius grows with the car's scale, so a heavier car tests a longer way.
    const float reach = (sphere ? sphere->radius() : 0.0f) * cell.node().localScale().x;
    const float speed = game.originalSpeed * cell.addSpeed * cell.fogSpeed;
    for (int n = 1;; ++n) {
        const float heading = headingOf(engine::Engine::current().random().insideUnitCircle());
        // Bounds the loop: a car boxed in on all sides would otherwise never get a heading.
        if (n > kTestedHeadings) return heading;
        const float rho = heading * kPi / 180.0f;
        // A heading of 0 drives along +x and one of 90 along -z, hence the minus sign on the sine.
        const glm::vec3 v(std::cos(rho) * speed, 0.0f, -std::sin(rho) * speed);
        // The tested end is where the car's front would be: with speed 10, reach 1 and heading 0
        // it lies 10 * 1.5 + 1 = 16 units along x.
        const glm::vec3 end =
            p + kLookAheadSeconds * v + glm::vec3(reach * std::cos(rho), 0.0f, -reach * std::sin(rho));
        // The edge is tested from the far point back to the car, the rocks from the car outwards;
        // a hit in either test discards the draw.
        if (physics.lineCast(end, p, edgeMask)) continue;
        if (physics.lineCast(p, end, rockMask)) continue;
        return heading;
    }
}
