// One physics tick of our world with N driving cars on an island, beside a bare Bullet world
// that holds the same bodies and shapes and is stepped the same way: the floor we cannot beat.
//
// The cars circle on the spot (their heading turns every tick), so that they keep driving for
// as long as the benchmark runs without running into each other or off the island.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include <cmath>
#include <memory>
#include <vector>

#include "car/PlayerCell.h"
#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Layers.h"
#include "engine/geometry/MeshData.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "match/GameController.h"

namespace {

constexpr float kStep = 0.02f;
constexpr float kTurnPerTick = 14.4f;  // degrees: a full circle every 0.5 s
constexpr float kIslandSize = 30.0f;
const nlohmann::json kIslandMesh = {{"size", {kIslandSize, 1.0, kIslandSize}}};

// Where the cars stand: a square grid inside the island, spaced so that neighbours circling on
// the spot never touch.
struct Layout {
    int side;
    float spacing;
    float scale;  // of each car: its sphere's radius is 0.5 times this

    explicit Layout(int cars)
        : side(static_cast<int>(std::ceil(std::sqrt(static_cast<float>(cars))))),
          spacing(std::min(3.0f, 26.0f / static_cast<float>(side))),
          scale(std::min(1.0f, spacing * 0.45f)) {}

    glm::vec3 position(int i) const {
        const float origin = -0.5f * spacing * static_cast<float>(side - 1);
        return {origin + spacing * static_cast<float>(i % side), 0.0f, origin + spacing * static_cast<float>(i / side)};
    }
    float heading(int i) const { return static_cast<float>((i * 37) % 360); }
};

// Turns a car's heading every physics tick.
class Circler : public engine::Component {
public:
    PlayerCell* cell = nullptr;
    void onFixedUpdate(float) override { cell->carAngle += kTurnPerTick; }
};

// Our engine: the island, N car templates started and driving, one frame per physics tick.
class GameWorld {
public:
    explicit GameWorld(int cars) {
        GameController::resetInstanceForTests();
        engine_.scenes().createScene("Bench");
        engine::Scene& scene = *engine_.scenes().activeScene();
        engine::Node& island = scene.createRoot("island");
        island.setLayer(engine::Layers::nameToLayer("ground"));
        island.setLocalPosition({0.0f, -0.5f, 0.0f});
        island.addComponent<engine::MeshCollider>().setMesh("box", kIslandMesh);
        engine::Node& parent = scene.createRoot("Cars");
        // The cars enter the world where they stand, not all at the origin first: a thousand
        // bodies in one spot would leave Bullet's pair table grown for half a million pairs.
        parent.setActive(false);
        const Layout layout(cars);
        for (int i = 0; i < cars; ++i) {
            engine::Node* car = engine_.assets().instantiate("art/Prefabs/car1", &parent);
            auto* cell = car->getComponent<PlayerCell>();
            car->setLocalPosition(layout.position(i));
            car->setLocalScale(glm::vec3(layout.scale));
            cell->carAngle = layout.heading(i);
            cell->car.pid = i + 1;
            cell->car.isStart = true;
            car->addComponent<Circler>().cell = cell;
        }
        parent.setActive(true);
        GameController::instance().isOver = false;
        for (int i = 0; i < 25; ++i) engine_.frame(kStep);  // settle onto the island
    }
    ~GameWorld() { GameController::resetInstanceForTests(); }

    void tick() { engine_.physicsTick(); }
    void frame() { engine_.frame(kStep); }

private:
    engine::Engine engine_;
};

// The same island mesh and spheres in Bullet alone, driven by the same rule.
class BareWorld {
public:
    explicit BareWorld(int cars) {
        world_.setGravity(btVector3(0.0f, -9.81f, 0.0f));
        const engine::MeshData mesh = *engine::generateMesh("box", kIslandMesh);
        for (const glm::vec3& p : mesh.positions) vertices_.insert(vertices_.end(), {p.x, p.y, p.z});
        for (std::uint32_t i : mesh.indices) indices_.push_back(static_cast<int>(i));
        array_ = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(indices_.size() / 3), indices_.data(), static_cast<int>(3 * sizeof(int)),
            static_cast<int>(mesh.positions.size()), vertices_.data(), static_cast<int>(3 * sizeof(btScalar)));
        bvh_ = std::make_unique<btBvhTriangleMeshShape>(array_.get(), true);
        islandShape_ = std::make_unique<btScaledBvhTriangleMeshShape>(bvh_.get(), btVector3(1, 1, 1));
        island_.setCollisionShape(islandShape_.get());
        island_.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0.0f, -0.5f, 0.0f)));
        world_.addCollisionObject(&island_);

        const Layout layout(cars);
        for (int i = 0; i < cars; ++i) {
            auto shape = std::make_unique<btSphereShape>(0.5f * layout.scale);
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, shape.get(), btVector3(0, 0, 0));
            auto body = std::make_unique<btRigidBody>(info);
            const glm::vec3 p = layout.position(i) + glm::vec3(0.0f, 0.5f * layout.scale, 0.0f);
            body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            body->setAngularFactor(0.0f);
            body->setFriction(0.0f);
            body->setRestitution(0.0f);
            body->setActivationState(DISABLE_DEACTIVATION);
            world_.addRigidBody(body.get());
            headings_.push_back(layout.heading(i));
            shapes_.push_back(std::move(shape));
            bodies_.push_back(std::move(body));
        }
        for (int i = 0; i < 25; ++i) tick();
    }
    ~BareWorld() {
        for (auto& b : bodies_) world_.removeRigidBody(b.get());
        world_.removeCollisionObject(&island_);
    }

    void tick() {
        for (std::size_t i = 0; i < bodies_.size(); ++i) {
            const float a = headings_[i] * 3.1415927f / 180.0f;
            const btVector3 v = bodies_[i]->getLinearVelocity();
            btVector3 drive(std::cos(a) * 1.5f, std::clamp(v.y() * 1.5f, -50.0f, 50.0f), -std::sin(a) * 1.5f);
            if (drive.y() > 0.0f) drive.setY(-drive.y());
            bodies_[i]->setLinearVelocity(drive);
            headings_[i] += kTurnPerTick;
        }
        world_.stepSimulation(kStep, 0);
    }

private:
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
    std::vector<btScalar> vertices_;
    std::vector<int> indices_;
    std::unique_ptr<btTriangleIndexVertexArray> array_;
    std::unique_ptr<btBvhTriangleMeshShape> bvh_;
    std::unique_ptr<btScaledBvhTriangleMeshShape> islandShape_;
    btCollisionObject island_;
    std::vector<std::unique_ptr<btSphereShape>> shapes_;
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
    std::vector<float> headings_;
};

void BM_WorldTick(benchmark::State& state) {
    GameWorld world(static_cast<int>(state.range(0)));
    for (auto _ : state) world.tick();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A whole frame of the same world, for scale: the tick plus every behaviour's frame work.
void BM_WorldFrame(benchmark::State& state) {
    GameWorld world(static_cast<int>(state.range(0)));
    for (auto _ : state) world.frame();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BareBulletStep(benchmark::State& state) {
    BareWorld world(static_cast<int>(state.range(0)));
    for (auto _ : state) world.tick();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_WorldTick)->Arg(12)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareBulletStep)->Arg(12)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldFrame)->Arg(12)->Arg(1000)->Unit(benchmark::kMicrosecond);
