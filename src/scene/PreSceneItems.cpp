// Items: a chicken or an oil bucket on a free item place of the map.
#include <array>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "car/PlayerCell.h"
#include "engine/assets/Assets.h"
#include "engine/physics/Collider.h"
#include "engine/run/Engine.h"
#include "match/GameController.h"
#include "scene/PreScene.h"

namespace {

constexpr int kItemPlaces = 10;
const std::array<const char*, 2> kItems = {"art/Prefabs/chikenwitheffect", "art/Prefabs/oilbucketwitheffect"};

struct Place {
    glm::vec3 local;  // below the map, where the item goes
    glm::vec3 world;  // where it is now, with the map's scale
};

// A car blocks a place within its scaled radius plus the clearance R. The place is compared where
// it is in the world, so that the test still holds while the island is scaled or shrinking.
bool clearOfCars(glm::vec3 world) {
    const GameController& game = GameController::instance();
    for (const auto& ref : game.allCell) {
        const PlayerCell* cell = ref.get();
        if (!cell || !cell->car.isAlive) continue;
        const engine::SphereCollider* sphere = cell->sphereCollider();
        const float radius = sphere ? sphere->radius() : 0.0f;
        const float r = radius * cell->node().localScale().x + game.R;
        if (glm::distance(world, cell->node().position()) < r) return false;
    }
    return true;
}

}  // namespace

bool PreScene::getOnePoisitionToGenerateItem(glm::vec3& pos) const {
    pos = glm::vec3(0.0f);
    const engine::Node* m = map.get();
    if (!m) return false;
    std::vector<Place> free;
    for (int k = 1; k <= kItemPlaces; ++k)
        if (const engine::Node* marker = m->findChild("pos" + std::to_string(k)))
            if (clearOfCars(marker->position())) free.push_back({marker->localPosition(), marker->position()});
    if (const engine::Node* items = ItemLayer.get())
        for (const engine::Node* item : items->children()) {
            const glm::vec3 at = item->localPosition();
            for (auto it = free.begin(); it != free.end(); ++it)
                if (it->local.x == at.x && it->local.z == at.z) {
                    free.erase(it);
                    break;
                }
        }
    if (free.empty()) return false;
    pos = free[static_cast<std::size_t>(
                   engine::Engine::current().random().rangeInt(0, static_cast<int>(free.size()) - 1))]
              .local;
    return true;
}

void PreScene::generateItem() {
    engine::Node* layer = ItemLayer.get();
    glm::vec3 pos;
    if (!layer || !getOnePoisitionToGenerateItem(pos)) return;
    const char* path = kItems[static_cast<std::size_t>(engine::Engine::current().random().rangeInt(0, 1))];
    engine::Node* item = engine::Engine::current().assets().instantiate(path, layer);
    if (item) item->setLocalPosition({pos.x, item->localPosition().y, pos.z});
}
