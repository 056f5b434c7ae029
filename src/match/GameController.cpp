#include "match/GameController.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

#include "car/PlayerCell.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/run/Engine.h"
#include "engine/settings/Settings.h"
#include "match/StoredKeys.h"

namespace {
// Made on first use and dropped as the engine of the run goes, like the scene and page manager.
std::unique_ptr<GameController> controller;
}  // namespace

GameController& GameController::instance() {
    if (!controller) {
        controller.reset(new GameController());
        engine::Engine::current().atShutdown([] { controller.reset(); });
    }
    return *controller;
}

void GameController::resetInstanceForTests() { controller.reset(); }

namespace {
constexpr int kLowestLevel = 1;
constexpr int kTopLevel = 35;

// A level outside the rank tables (an edited or foreign file) is brought back into them.
int storedLevel() {
    const int stored = engine::Engine::current().settings().getInt(storedKeys::kPlayerLevel.name, kLowestLevel);
    const int level = std::clamp(stored, kLowestLevel, kTopLevel);
    if (level != stored)
        engine::log::error("settings: PLAYER_LEVEL " + std::to_string(stored) + " is outside 1 to 35; using " +
                           std::to_string(level));
    return level;
}
}  // namespace

GameController::GameController() : playerLevel(storedLevel()) {}

void GameController::clearEnemyCell() {
    for (auto i = allCell.size(); i-- > 0;) {
        PlayerCell* cell = allCell[i].get();
        if (cell && !cell->car.isMySelf) allCell.erase(allCell.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void GameController::clearMyCell() {
    for (auto i = allCell.size(); i-- > 0;) {
        PlayerCell* cell = allCell[i].get();
        if (cell && cell->car.isMySelf) allCell.erase(allCell.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void GameController::addPlayerCell(PlayerCell* cell) {
    if (cell) allCell.emplace_back(cell);
}

PlayerCell* GameController::getPlayerCellById(int id) const {
    for (const auto& ref : allCell)
        if (PlayerCell* cell = ref.get(); cell && cell->car.pid == id) return cell;
    return nullptr;
}

int GameController::getAliveCount() const {
    int count = 0;
    for (const auto& ref : allCell)
        if (PlayerCell* cell = ref.get(); cell && cell->car.isAlive) ++count;
    return count;
}

PlayerCell* GameController::getMainPayerCell() const {
    for (const auto& ref : allCell)
        if (PlayerCell* cell = ref.get(); cell && cell->car.isMySelf) return cell;
    return nullptr;
}

PlayerCell* GameController::getNearestCell(const PlayerCell& cell) const {
    const glm::vec3 from = cell.node().position();
    float best = std::numeric_limits<float>::max();
    PlayerCell* result = nullptr;
    for (const auto& ref : allCell) {
        PlayerCell* other = ref.get();
        if (!other || !other->car.isAlive || other->car.pid == cell.car.pid) continue;
        const glm::vec3 to = other->node().position();
        // Height is ignored: a rival below on a slope is as near as one beside.
        const float dx = from.x - to.x;
        const float dz = from.z - to.z;
        const float distance = dx * dx + dz * dz;
        if (distance < best) {
            best = distance;
            result = other;
        }
    }
    return result;
}

PlayerCell* GameController::getMaxQualityCell() const {
    float best = 1.0f;
    PlayerCell* result = nullptr;
    for (const auto& ref : allCell) {
        PlayerCell* cell = ref.get();
        // Greater or equal: the later car wins a tie, and nobody lighter than 1 is ever crowned.
        if (cell && cell->car.isAlive && cell->car.quality >= best) {
            best = cell->car.quality;
            result = cell;
        }
    }
    return result;
}
