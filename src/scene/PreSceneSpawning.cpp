// The cars of a match: the player's car on the new map, the computer cars at the start button.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "car/BirthState.h"
#include "car/PlayerCell.h"
#include "device/CameraController.h"
#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/run/Engine.h"
#include "match/GameController.h"
#include "match/GameData.h"
#include "match/Heading.h"
#include "scene/PreScene.h"

namespace {

constexpr const char* kCarTemplate = "art/Prefabs/car1";
constexpr const char* kSkinPrefix = "art/Textures/car";
// The same count as the menu's arrows use, so computer cars draw from the skins the player can
// choose.
constexpr int kSkins = 7;

// Turns the body and the direction of travel together; setting just one would make the car drive
// sideways.
void face(engine::Node& node, PlayerCell& cell, float heading) {
    node.setLocalEulerAngles({0.0f, heading, 0.0f});
    cell.carAngle = heading;
}

// Distinct nicknames while there are enough; beyond that names repeat rather than the draw
// never ending.
std::vector<int> drawNicknames(int wanted) {
    const int n = static_cast<int>(GameData::playerNames.size());
    if (wanted > n)
        engine::log::error("enemyCout " + std::to_string(wanted) + " is more than the " + std::to_string(n) +
                           " nicknames: some names repeat");
    std::vector<int> picked;
    // Draws again on a repeat. The loop can end because it asks for at most n different indices.
    // With 12 wanted and 10 names, this gives ten distinct ones and the next loop adds two that
    // repeat.
    while (static_cast<int>(picked.size()) < std::min(wanted, n)) {
        const int k = engine::Engine::current().random().rangeInt(0, n - 1);
        if (std::find(picked.begin(), picked.end(), k) == picked.end()) picked.push_back(k);
    }
    while (static_cast<int>(picked.size()) < wanted)
        picked.push_back(engine::Engine::current().random().rangeInt(0, n - 1));
    return picked;
}

}  // namespace

// The vector from p to the origin is -p, so a car at x = 3, z = 4 gets the heading of (-3, -4) and
// faces the middle of the island.
float PreScene::getAdjustAngleToOrigin(glm::vec3 p) { return headingOf({-p.x, -p.z}); }

void PreScene::setPlayerSize(PlayerCell& cell) {
    // The starting quality of 1 gives scale 1.0, and each further unit adds 0.4: quality 2 gives
    // 1.4.
    const float s = cell.car.quality * 0.4f + 0.6f;
    cell.node().setLocalScale({s, s, s});
}

void PreScene::setSkin(engine::Node& car, int skin) {
    const std::string path = kSkinPrefix + std::to_string(skin);
    // A skin without a picture leaves the car as the template made it.
    if (!engine::Engine::current().assets().locate(path, ".png")) return;
    engine::Node* body = car.findChild("car");
    auto* mesh = body ? body->getComponent<engine::MeshRenderer>() : nullptr;
    if (mesh && !mesh->materials.empty()) mesh->materials.front().mainTexture = path;
}

// Needs mySelfCell to be set and the car to be in its place, because the first heading is worked
// out from its position.
void PreScene::initMySelfCell() {
    engine::Node* node = mySelfCell.get();
    PlayerCell* cell = node ? node->getComponent<PlayerCell>() : nullptr;
    if (!cell) return;
    cell->car.isMySelf = true;
    if (engine::Text* label = cell->playerName.get()) label->text = "";
    setPlayerSize(*cell);
    // The player's id is 1 and computer cars start at 2. It is set before the cell is handed to
    // the GameController, which is asked for cells by id.
    cell->car.pid = 1;
    GameController::instance().addPlayerCell(cell);
    face(*node, *cell, getAdjustAngleToOrigin(node->localPosition()));
    setSkin(*node, GameController::instance().mainPlayerSkin);
    if (engine::Camera* camera = engine::Camera::main(engine::Engine::current().renderWorld()))
        if (auto* follow = camera->node().getComponent<CameraController>()) follow->mySelfPalyer = node;
}

// Makes the computer cars hidden and fully set up, then starts the routine that reveals them. It
// clears the old ones first, so a second call does not add to them.
void PreScene::initEnemyCell() {
    deleteAllEnemy();
    GameController& game = GameController::instance();
    const std::vector<int> names = drawNicknames(game.enemyCout);
    engine::Node* parent = PhysicLayer.get();
    for (int i = 1; i <= game.enemyCout && parent; ++i) {
        engine::Node* marker = map ? map->findChild("enemy" + std::to_string(i)) : nullptr;
        if (!marker) {
            engine::log::error("error------------------------------error");
            // Skipping a car does not shift the others: marker, id, node name and nickname all
            // follow i, so enemy3 has id 4 and names[2] whether or not enemy2 exists.
            continue;
        }
        engine::Node* node = engine::Engine::current().assets().instantiate(kCarTemplate, parent);
        PlayerCell* cell = node ? node->getComponent<PlayerCell>() : nullptr;
        if (!cell) continue;
        // The position must be set before face, whose heading is computed from it.
        node->setLocalPosition(marker->position());
        cell->car.pid = i + 1;
        cell->car.isMySelf = false;
        game.addPlayerCell(cell);
        node->setName("enemy" + std::to_string(i));
        setPlayerSize(*cell);
        face(*node, *cell, getAdjustAngleToOrigin(node->localPosition()));
        cell->setStateMachineState(std::make_unique<BirthState>());
        if (engine::Text* label = cell->playerName.get())
            label->text = GameData::shownName(
                GameData::playerNames[static_cast<std::size_t>(names[static_cast<std::size_t>(i - 1)])]);
        // Stays hidden until ShowEnemyTimeByTime reaches its id.
        node->setActive(false);
        setSkin(*node, engine::Engine::current().random().rangeInt(1, kSkins));
    }
    startRoutine(ShowEnemyTimeByTime());
}

// Reveals every computer car there may be, ids 2 to enemyCout + 1, so that none stays hidden
// while it counts as alive.
engine::Routine PreScene::ShowEnemyTimeByTime() {
    // With three computer cars the ids are 2, 3 and 4. The count is read again on each pass, since
    // the routine is spread over many frames. An id without a cell still costs its time gap.
    for (int i = 2; i <= GameController::instance().enemyCout + 1; ++i) {
        if (PlayerCell* cell = GameController::instance().getPlayerCellById(i)) cell->node().setActive(true);
        co_await engine::wait(GameController::instance().showTimeGap);
    }
}

void PreScene::deleteAllEnemy() {
    // The cells are dropped from the GameController before their nodes are destroyed, and this
    // happens even when there is no PhysicLayer.
    GameController::instance().clearEnemyCell();
    engine::Node* parent = PhysicLayer.get();
    if (!parent) return;
    // Everything under PhysicLayer goes, not just cars; the copy keeps the walk apart from changes
    // to the list.
    const std::vector<engine::Node*> children = parent->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) engine::Engine::current().destroy(**it);
}
