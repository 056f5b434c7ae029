/*
 * Runs twelve computer-driven cars through long matches and checks what must hold on each frame
 * and for the match as a whole. build() seeds the engine, sets up the island and a ring of cars,
 * hands each car to the GameController and starts play; the tests then step frames and read the
 * cars through cells_. One test watches positions for three minutes and balances falls and weight
 * at the end, the other plays one seed twice and compares the records. The event log sits on
 * "Canvas", so that root has to outlive a rebuild of the world.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "car/BirthState.h"
#include "car/PlayerCell.h"
#include "engine/assets/Assets.h"
#include "engine/physics/RigidBody.h"
#include "engine/run/Engine.h"
#include "match/GameController.h"
#include "support/EngineFixture.h"
#include "support/MatchEventLog.h"
#include "ui/UIManager.h"

namespace {

constexpr int kBots = 12;

// Twelve computer cars let loose on the test island, with its rocks and the water around it.
class Soak : public EngineFixture {
protected:
    Soak() : EngineFixture("PreScene") { events_ = &root("Canvas").addComponent<MatchEventLog>(); }
    ~Soak() override { shutdownEngine(); }

    void build(unsigned seed) {
        // Seeded before anything is created, so that random draws made during set-up repeat as
        // well.
        engine::Engine::current().random().seed(seed);
        ASSERT_NE(engine().assets().instantiate("art/Prefabs/TestIsland", nullptr), nullptr);
        engine::Node& parent = root("Cars");
        for (int i = 0; i < kBots; ++i) {
            engine::Node* node = engine().assets().instantiate("art/Prefabs/car1", &parent);
            ASSERT_NE(node, nullptr);
            // The cars stand 30 degrees apart on a circle of radius 5.5: i = 3 gives a quarter
            // turn and lands at about (0, 0, 5.5).
            const float a = 2.0f * 3.1415927f * static_cast<float>(i) / kBots;
            node->setLocalPosition({5.5f * std::cos(a), 0.0f, 5.5f * std::sin(a)});
            auto* cell = node->getComponent<PlayerCell>();
            // Pids run from 2 to 13, so none is 0, which the weight count reads as pushed by
            // nobody.
            cell->car.pid = i + 2;
            cell->car.isStart = true;
            cell->setStateMachineState(std::make_unique<BirthState>());
            GameController::instance().addPlayerCell(cell);
            cells_.push_back(cell);
        }
        GameController::instance().isOver = false;
        GameController::instance().AIStartMove = true;
    }

    // Where every car is after half a minute, who is out and what each weighs.
    std::vector<float> playAndRecord() {
        frames(30 * 50);
        std::vector<float> record;
        for (const PlayerCell* cell : cells_) {
            const glm::vec3 p = cell->node().position();
            record.insert(record.end(), {p.x, p.y, p.z, cell->car.isAlive ? 1.0f : 0.0f, cell->car.quality});
        }
        return record;
    }

    std::vector<PlayerCell*> cells_;
    MatchEventLog* events_ = nullptr;
};

TEST_F(Soak, TwelveBotsStayInTheBoxNeverClimbAndEachFallIsReportedOnce) {
    build(7);
    std::vector<float> lastHeight(kBots, 0.0f);
    int falls = 0;
    constexpr int kFrames = 180 * 50;  // three minutes
    for (int frame = 0; frame < kFrames; ++frame) {
        frames(1);
        for (int i = 0; i < kBots; ++i) {
            const PlayerCell& cell = *cells_[static_cast<std::size_t>(i)];
            if (!cell.node().activeSelf()) continue;
            const glm::vec3 p = cell.node().position();
            ASSERT_LE(std::abs(p.x), PlayerCell::kBoxHalfSize) << "car " << i << " frame " << frame;
            ASSERT_LE(std::abs(p.z), PlayerCell::kBoxHalfSize) << "car " << i << " frame " << frame;
            ASSERT_GE(p.y, -PlayerCell::kBoxHalfSize);
            // The ground's contacts may lift a car that sank into it by a hair, never more.
            ASSERT_LE(p.y, lastHeight[static_cast<std::size_t>(i)] + 0.01f)
                << "car " << i << " climbed, frame " << frame;
            // A fixed ceiling as well: 0.01 a frame alone would allow a slow climb of 90 units
            // over 9000 frames.
            ASSERT_LE(p.y, 0.01f) << "car " << i << " frame " << frame;
            ASSERT_TRUE(std::isfinite(cell.body()->velocity().y));
            lastHeight[static_cast<std::size_t>(i)] = p.y;
        }
    }
    for (const PlayerCell* cell : cells_) {
        if (cell->car.isAlive) continue;
        ++falls;
        EXPECT_LT(cell->node().position().y, GameController::instance().fallDefine);
    }
    EXPECT_EQ(events_->count(GameEventType::PlayerToWater), falls);
    EXPECT_GT(falls, 0) << "in three minutes somebody should have been pushed in";
    // A credited fall hands its weight on; only falls nobody pushed take weight out of play.
    float inPlay = 0.0f;
    float lost = 0.0f;
    for (const PlayerCell* cell : cells_) {
        // With starting weights of 1, a car that pushes another in weighs 2 and the loser is left
        // out of both sums, so the total stays 12.
        if (cell->car.isAlive) inPlay += cell->car.quality;
        else if (cell->beKilledPid == 0) lost += cell->car.quality;
    }
    EXPECT_EQ(inPlay + lost, static_cast<float>(kBots));
}

TEST_F(Soak, TheSameSeedPlaysTheSameMatch) {
    build(11);
    const std::vector<float> first = playAndRecord();

    // A second world from scratch, with the same seed.
    for (engine::Node* r : scene().rootNodes())
        if (r->name() != "Canvas") engine().destroy(*r);
    frames(1);
    // build() appends, so without this the list would begin with twelve pointers to destroyed
    // cars.
    cells_.clear();
    GameController::resetInstanceForTests();
    build(11);
    const std::vector<float> second = playAndRecord();
    EXPECT_EQ(first, second);
}

}  // namespace
