// One physics tick of our world with N driving cars on an island, beside a bare Bullet world
// that holds the same bodies and shapes, set up as our world sets them up (the same pools, the
// same step, no swept tests and no predictive contacts, no gyroscopic term for bodies that do not
// turn, fixed things left asleep) and stepped the same way: the floor we cannot beat.
//
// The cars circle on the spot (their heading turns every tick). In the sizes marked apart they
// stand far enough from each other that they never touch, for as long as the benchmark runs;
// in the size marked bump they stand closer than the circles they drive, so that neighbours
// keep running into each other. The counter "bumps" says how many car-on-car contacts began
// per tick.
#include <benchmark/benchmark.h>

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "car/PlayerCell.h"
#include "engine/assets/Assets.h"
#include "engine/core/Layers.h"
#include "engine/core/Scene.h"
#include "engine/geometry/MeshData.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/RigidBody.h"
#include "engine/run/Engine.h"
#include "engine/sceneloading/SceneManager.h"
#include "match/GameController.h"

namespace {

constexpr float kStep = 0.02f;
constexpr float kTurnPerTick = 14.4f;  // degrees: a full circle every 0.5 s
constexpr float kIslandSize = 30.0f;
const nlohmann::json kIslandMesh = {{"size", {kIslandSize, 1.0, kIslandSize}}};

// Across the circle a car drives: it turns a full circle in 360 / kTurnPerTick ticks at the
// game's speed of 1.5.
constexpr float kCircle = 1.5f * kStep * (360.0f / kTurnPerTick) / 3.1415927f;

// Where the cars stand: a square grid inside the island, each car's circle centred on its point.
// Apart, a car's sphere and its circle fill four fifths of the spacing, so neighbours keep a
// gap; bumping, neighbours' spheres overlap by half a circle when they swing towards each other.
struct Layout {
    int side;
    float spacing;
    float scale;  // of each car: its sphere's radius is 0.5 times this

    Layout(int cars, bool bump)
        : side(static_cast<int>(std::ceil(std::sqrt(static_cast<float>(cars))))),
          spacing(std::min(3.0f, 26.0f / static_cast<float>(side))),
          scale(std::min(1.0f, bump ? spacing - 0.5f * kCircle : 0.8f * (spacing - kCircle))) {}

    // A car starts on its circle, so that the circle is centred on its point of the grid.
    glm::vec3 position(int i) const {
        const float origin = -0.5f * spacing * static_cast<float>(side - 1);
        const float a = heading(i) * 3.1415927f / 180.0f;
        return glm::vec3(origin + spacing * static_cast<float>(i % side), 0.0f,
                         origin + spacing * static_cast<float>(i / side)) +
               0.5f * kCircle * glm::vec3(std::sin(a), 0.0f, std::cos(a));
    }
    float heading(int i) const { return static_cast<float>((i * 37) % 360); }
};

// Kept within a turn: a heading that grew without end would lose the precision that closes
// the circle, and the cars would wander.
float turned(float heading) { return std::fmod(heading + kTurnPerTick, 360.0f); }

// Turns every car's heading each physics tick, in one pass as the bare world does, before the
// cars drive.
class Steering : public engine::Component {
public:
    std::vector<PlayerCell*> cells;
    void onFixedUpdate(float) override {
        for (PlayerCell* cell : cells) cell->carAngle = turned(cell->carAngle);
    }
};

// Counts its car's bumps into other cars.
class BumpCounter : public engine::Component {
public:
    long* bumps = nullptr;
    void onContactBegin(const engine::Contact& contact) override {
        if (contact.otherNode().compareTag("playertag")) ++*bumps;
    }
};

// Our engine: the island, N car templates started and driving, one frame per physics tick.
class GameWorld {
public:
    GameWorld(int cars, bool bump) {
        engine_.scenes().createScene("Bench");
        engine::Scene& scene = *engine_.scenes().activeScene();
        engine::Node& island = scene.createRoot("island");
        island.setLayer(engine::Layers::nameToLayer("ground"));
        island.setLocalPosition({0.0f, -0.5f, 0.0f});
        island.addComponent<engine::MeshCollider>().setMesh("box", kIslandMesh);
        auto& steering = scene.createRoot("Steering").addComponent<Steering>();
        engine::Node& parent = scene.createRoot("Cars");
        // The cars enter the world where they stand, not all at the origin first: a thousand
        // bodies in one spot would leave Bullet's pair table grown for half a million pairs.
        parent.setActive(false);
        const Layout layout(cars, bump);
        for (int i = 0; i < cars; ++i) {
            engine::Node* car = engine_.assets().instantiate("art/Prefabs/car1", &parent);
            auto* cell = car->getComponent<PlayerCell>();
            car->setLocalPosition(layout.position(i));
            car->setLocalScale(glm::vec3(layout.scale));
            cell->carAngle = layout.heading(i);
            cell->car.pid = i + 1;
            cell->car.isStart = true;
            steering.cells.push_back(cell);
            car->addComponent<BumpCounter>().bumps = &bumps_;
        }
        parent.setActive(true);
        GameController::instance().isOver = false;
        for (int i = 0; i < 25; ++i) engine_.frame(kStep);  // settle onto the island
    }

    void tick() { engine_.physicsTick(); }
    void frame() { engine_.frame(kStep); }
    // Car-on-car contacts begun since the last call; each contact is told to both cars.
    long takeBumps() { return std::exchange(bumps_, 0) / 2; }

private:
    engine::Engine engine_;
    long bumps_ = 0;
};

btDefaultCollisionConstructionInfo collisionPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    return info;
}

class DynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void createPredictiveContacts(btScalar) override {}
};

// The same island mesh and spheres in Bullet alone, driven by the same rule.
class BareWorld {
public:
    BareWorld(int cars, bool bump) {
        world_.setGravity(btVector3(0.0f, -9.81f, 0.0f));
        world_.setForceUpdateAllAabbs(false);
        world_.getDispatchInfo().m_useContinuous = false;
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
        island_.setActivationState(ISLAND_SLEEPING);
        world_.addCollisionObject(&island_);

        const Layout layout(cars, bump);
        for (int i = 0; i < cars; ++i) {
            auto shape = std::make_unique<btSphereShape>(0.5f * layout.scale);
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, shape.get(), btVector3(0, 0, 0));
            auto body = std::make_unique<btRigidBody>(info);
            const glm::vec3 p = layout.position(i) + glm::vec3(0.0f, 0.5f * layout.scale, 0.0f);
            body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            body->setAngularFactor(0.0f);
            body->setFlags(body->getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
            body->setFriction(0.0f);
            body->setRestitution(0.0f);
            body->setDamping(0.0f, 0.05f);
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
            headings_[i] = turned(headings_[i]);
        }
        world_.stepSimulation(kStep, 0);
        countBumps();
    }
    long takeBumps() { return std::exchange(bumps_, 0); }

private:
    // Sphere pairs touching now that did not touch after the step before.
    void countBumps() {
        std::vector<std::pair<const void*, const void*>> now;
        for (int i = 0; i < dispatcher_.getNumManifolds(); ++i) {
            const btPersistentManifold* m = dispatcher_.getManifoldByIndexInternal(i);
            if (m->getNumContacts() == 0 || m->getBody0() == &island_ || m->getBody1() == &island_) continue;
            now.emplace_back(std::min<const void*>(m->getBody0(), m->getBody1()),
                             std::max<const void*>(m->getBody0(), m->getBody1()));
        }
        std::sort(now.begin(), now.end());
        for (const auto& pair : now)
            if (!std::binary_search(touching_.begin(), touching_.end(), pair)) ++bumps_;
        touching_.swap(now);
    }

    btDefaultCollisionConfiguration config_{collisionPools()};
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    DynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
    std::vector<btScalar> vertices_;
    std::vector<int> indices_;
    std::unique_ptr<btTriangleIndexVertexArray> array_;
    std::unique_ptr<btBvhTriangleMeshShape> bvh_;
    std::unique_ptr<btScaledBvhTriangleMeshShape> islandShape_;
    btCollisionObject island_;
    std::vector<std::unique_ptr<btSphereShape>> shapes_;
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
    std::vector<float> headings_;
    std::vector<std::pair<const void*, const void*>> touching_;
    long bumps_ = 0;
};

template <class World>
void run(benchmark::State& state, void (World::*step)()) {
    World world(static_cast<int>(state.range(0)), state.range(1) != 0);
    world.takeBumps();
    for (auto _ : state) (world.*step)();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["bumps"] =
        benchmark::Counter(static_cast<double>(world.takeBumps()) / static_cast<double>(state.iterations()));
}

void BM_WorldTick(benchmark::State& state) { run(state, &GameWorld::tick); }
// A whole frame of the same world: the tick plus every behaviour's frame work and the engine's
// bookkeeping, without drawing.
void BM_WorldFrame(benchmark::State& state) { run(state, &GameWorld::frame); }
void BM_BareBulletStep(benchmark::State& state) { run(state, &BareWorld::tick); }

void sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"cars", "bump"});
    for (const int cars : {12, 1000, 5000}) b->Args({cars, 0});
    b->Args({5000, 1});
    b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_WorldTick)->Apply(sizes);
BENCHMARK(BM_BareBulletStep)->Apply(sizes);
BENCHMARK(BM_WorldFrame)->Apply(sizes);
