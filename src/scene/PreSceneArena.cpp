// The shrinking island and the clean-up of its obstacles.
#include <cmath>
#include <vector>

#include "car/PlayerCell.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/run/Engine.h"
#include "match/GameController.h"
#include "scene/PreScene.h"

namespace {

// Must equal the constant of the same name in the map building, or the collider would change
// height when shrinking starts.
constexpr float kColliderHeightScale = 10.0f;
constexpr float kBlinkSeconds = 3.0f;
constexpr float kFallSeconds = 5.0f;

bool vanishesAtOnce(const engine::Node& node) {
    return node.compareTag("rock_collider") || node.compareTag("ice") || node.compareTag("fog") ||
           node.compareTag("door");
}

// A rock or tree drops through the island and hits no car on its way.
void dropThroughIsland(engine::Node& node) {
    // The blink may have left the node hidden, so it is shown again for its fall.
    node.setActive(true);
    if (auto* body = node.getComponent<engine::RigidBody>()) {
        body->setUseGravity(true);
        body->setIsKinematic(false);
    } else {
        engine::log::error("LandLayer/" + node.name() + " has no body to fall with; it is removed in place");
    }
    engine::Engine::current().destroy(node, kFallSeconds);
    // As triggers, its colliders no longer hold it up or push cars away while it waits for
    // removal.
    if (auto* mesh = node.getComponent<engine::MeshCollider>()) mesh->setIsTrigger(true);
    if (auto* capsule = node.getComponent<engine::CapsuleCollider>()) capsule->setIsTrigger(true);
}

}  // namespace

void PreScene::onLateUpdate(float dt) {
    runArenaClock(dt);
    runCleanUpClock(dt);
}

void PreScene::runArenaClock(float dt) {
    GameController& game = GameController::instance();
    // The match clock stays at zero while no match runs, and the latch is open again for the next
    // one. A blink already under way still runs to its end.
    if (game.isOver) {
        game.gameLimitTime = 0.0f;
        game.startDestroy = false;
    } else {
        game.gameLimitTime += dt;
    }
    if (game.gameLimitTime <= game.timeStartToScaleMap) return;
    // The island loses a hundredth of its size per second: 30 s past the start, s = 30 / -100 + 1
    // = 0.7, then held at the minimum.
    float s = (game.gameLimitTime - game.timeStartToScaleMap) / -100.0f + 1.0f;
    if (s < game.mapMinScaleValue) s = game.mapMinScaleValue;
    const float scaled = s * game.mapScale;
    // Once the island is as small as it gets, its scale is left alone: a new scale, even the
    // same one, has the physics look the island over again.
    const glm::vec3 mapScale{scaled, scaled, scaled}, colliderScale{scaled, kColliderHeightScale, scaled};
    if (map && map->localScale() != mapScale) map->setLocalScale(mapScale);
    if (mapCollider && mapCollider->localScale() != colliderScale) mapCollider->setLocalScale(colliderScale);
    // startDestroy lets this pass once per match; without it timeStart would go back to zero each
    // frame and the blink would never end.
    if (scaled < game.startDestroyScale && !game.startDestroy) {
        game.startDestroy = true;
        timeStart = 0.0f;
    }
}

void PreScene::runCleanUpClock(float dt) {
    timeStart += dt;
    // At rest the clock is put back to -100 each frame, so it cannot creep up to zero by itself.
    if (timeStart <= 0.0f) {
        timeStart = -100.0f;
        return;
    }
    // Obstacles are hidden in the first half of each second and shown in the second: at 1.2 s f is
    // 0.2, hidden; at 1.7 s, shown.
    const float f = timeStart - std::floor(timeStart);
    if (engine::Node* land = LandLayer.get())
        for (engine::Node* child : land->children()) child->setActive(f >= 0.5f);
    if (timeStart > kBlinkSeconds) {
        timeStart = -100.0f;
        DoDestroyTreeAndRock();
    }
}

void PreScene::DoDestroyTreeAndRock() {
    if (engine::Node* land = LandLayer.get()) {
        const std::vector<engine::Node*> children = land->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            engine::Node& child = **it;
            // A piece still falling from an earlier call is not scheduled a second time.
            if (child.isDestroying()) continue;
            if (vanishesAtOnce(child)) engine::Engine::current().destroy(child);
            else dropThroughIsland(child);
        }
    }
    for (const auto& ref : GameController::instance().allCell) {
        PlayerCell* cell = ref.get();
        if (!cell) continue;
        // The ice and fog are gone, so their counts are cleared by hand. A count left above zero
        // would keep carAngle from following the steering.
        cell->iceCount = 0;
        cell->fogCount = 0;
        if (cell->bodyLight) cell->bodyLight->setActive(false);
        cell->fogSpeed = 1.0f;
    }
}
