/*
 * Builds the island, its edge collider and the parent nodes in the constructor, then lets a test
 * add cars and rocks and start the match. Cars are registered with the GameController as they are
 * spawned, and startMatch reaches them through that list, so it has to come after the last
 * spawnCar.
 */
#include "support/CarFixture.h"

#include <cmath>
#include <functional>

#include "engine/assets/Assets.h"
#include "engine/core/Scene.h"
#include "match/GameController.h"

CarFixture::CarFixture(const std::string& sceneName) : PhysicsFixture(sceneName) {
    ground().getComponent<engine::BoxCollider>()->setSize({2.0f * kIslandHalfSize, 1.0f, 2.0f * kIslandHalfSize});
    edge_ = &root("mapCollider");
    edge_->setLayer(layer("cc"));
    // The mesh is 1 unit high, so the height of 10 comes from this scale alone.
    edge_->setLocalScale({1.0f, 10.0f, 1.0f});
    edge_->addComponent<engine::MeshCollider>().setMesh(
        "box", {{"size", {2.0f * kIslandHalfSize, 1.0f, 2.0f * kIslandHalfSize}}});
    cars_ = &root("Cars");
    land_ = &root("Land");
}

CarFixture::~CarFixture() = default;

PlayerCell& CarFixture::spawnCar(glm::vec3 position, float heading, int pid, bool mySelf) {
    engine::Node* node = engine().assets().instantiate("art/Prefabs/car1", cars_);
    EXPECT_NE(node, nullptr);
    PlayerCell& cell = *node->getComponent<PlayerCell>();
    // Computer cars count from one below their id: pid 2 becomes "enemy1".
    node->setName(mySelf ? "MainPalyer" : "enemy" + std::to_string(pid - 1));
    node->setLocalPosition(position);
    node->setLocalEulerAngles({0.0f, heading, 0.0f});
    // The node's rotation and carAngle are separate values, so both get the heading.
    cell.carAngle = heading;
    cell.car.pid = pid;
    cell.car.isMySelf = mySelf;
    GameController::instance().addPlayerCell(&cell);
    return cell;
}

engine::Node& CarFixture::rock(glm::vec3 position) {
    engine::Node* node = engine().assets().instantiate("art/Prefabs/TestRock", land_);
    EXPECT_NE(node, nullptr);
    node->setLocalPosition(position);
    return *node;
}

void CarFixture::startMatch() {
    GameController& game = GameController::instance();
    game.isOver = false;
    game.AIStartMove = true;
    // A car started here stays started; one spawned later keeps its own isStart.
    for (const auto& ref : game.getAllCell())
        if (PlayerCell* cell = ref.get()) cell->car.isStart = true;
}

// The scale is absolute, not multiplied onto the last one: 0.5 makes the ground 8 x 8 however
// often it is called. Heights stay at 1 and 10.
void CarFixture::scaleIsland(float scale) {
    ground().setLocalScale({scale, 1.0f, scale});
    edge_->setLocalScale({scale, 10.0f, scale});
}

int CarFixture::countNodes(const std::string& name) const {
    int count = 0;
    std::function<void(engine::Node&)> walk = [&](engine::Node& n) {
        count += n.name() == name;
        for (engine::Node* child : n.children()) walk(*child);
    };
    // The cast is needed because scene() is not const; the walk only reads names.
    for (engine::Node* r : const_cast<CarFixture*>(this)->scene().rootNodes()) walk(*r);
    return count;
}

glm::vec3 CarFixture::velocity(const PlayerCell& cell) { return cell.body()->velocity(); }

// Leaves out the vertical part, so falling adds nothing: (3, -5, 4) gives 5.
float CarFixture::speed(const PlayerCell& cell) {
    const glm::vec3 v = velocity(cell);
    return std::sqrt(v.x * v.x + v.z * v.z);
}
