/*
 * Checks how a computer car decides what to do: it waits in its birth state for the match, wanders
 * in straight legs, chases a rival and goes back to wandering. Most tests put a car straight into
 * a state and feed the machine chosen frame times, then look at the type of the current state, the
 * driving angle and the yaw of the nose. Leg choices are repeated many times and each leg's end is
 * computed from the car's speed. Settings such as AIFault live in the shared GameController, so a
 * test sets them before a leg is chosen.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "car/BirthState.h"
#include "car/IceState.h"
#include "car/MoveState.h"
#include "car/SearchEnemyState.h"
#include "match/GameController.h"
#include "support/CarFixture.h"

namespace {

// A computer car's brain driven by hand with chosen frame times, on the test island.
class BotBrain : public CarFixture {
protected:
    PlayerCell& bot(glm::vec3 position = {0.0f, 0.0f, 0.0f}) {
        PlayerCell& cell = spawnCar(position, 0.0f, 2);
        cell.setStateMachineState(std::make_unique<BirthState>());
        return cell;
    }
    template <class State>
    static State* stateOf(const PlayerCell& cell) {
        // Null when the current state is of another type. The pointer is good only until the next
        // change of state.
        return dynamic_cast<State*>(cell.machine->currentState.get());
    }
    template <class State>
    static State& enter(PlayerCell& cell) {
        // Only for states that are still current after their enter. A chase without a rival moves
        // on at once, which would leave a null pointer to return here.
        cell.machine->changeState(std::make_unique<State>());
        State* state = stateOf<State>(cell);
        EXPECT_NE(state, nullptr);
        return *state;
    }
    // Where the leg a MoveState has just chosen ends: one collider radius past the car's reach.
    static glm::vec3 legEnd(const PlayerCell& cell, const MoveState& leg) {
        // Angle 0 drives along +x and 90 along -z. With speed 2, a moveTime of 1.5 and a scale of
        // 1, the end lies 2 * 1.5 + 0.5 = 3.5 units ahead. It starts from the car's present
        // position, so call it before the car moves.
        const float a = cell.carAngle * 3.1415927f / 180.0f;
        const glm::vec3 direction(std::cos(a), 0.0f, -std::sin(a));
        const float speed = GameController::instance().originalSpeed * cell.addSpeed * cell.fogSpeed;
        return cell.node().position() + direction * (speed * leg.moveTime + 0.5f * cell.node().localScale().x);
    }
    static bool onIsland(glm::vec3 p) { return std::abs(p.x) < kIslandHalfSize && std::abs(p.z) < kIslandHalfSize; }
    static float noseHeading(const PlayerCell& cell) { return cell.node().eulerAngles().y; }
};

TEST_F(BotBrain, BirthEndsInTheFirstFrameOfTheMatch) {
    PlayerCell& cell = bot();
    frames(3);
    EXPECT_NE(stateOf<BirthState>(cell), nullptr) << "the brain waits for the match";
    startMatch();
    frames(1);
    EXPECT_NE(stateOf<MoveState>(cell), nullptr);
}

TEST_F(BotBrain, WanderingTurnsIntoAChaseAtTheEndOfTheFirstLegPastTheStayTime) {
    PlayerCell& cell = bot();
    // The rival keeps the chase going; without one it would turn back into wandering at once.
    spawnCar({5.0f, 0.0f, 5.0f}, 0.0f, 3);
    MoveState* leg = &enter<MoveState>(cell);
    leg->moveTime = 2.0f;
    // Frames of 0.5 s and legs of 2 s: the frame that ends a leg does not count, so only 1.5 s
    // have been counted at the end of the first leg and 3.5 s at the end of the second.
    for (int frame = 1; frame <= 8; ++frame) {
        SCOPED_TRACE(frame);
        cell.machine->update(0.5f);
        if (frame == 4) {
            leg = stateOf<MoveState>(cell);
            ASSERT_NE(leg, nullptr);
            // The end of the leg is judged on 1.5 s, and only then is the frame's 0.5 s added,
            // giving 2.0. The count carries over into the next leg, so frame 8 is judged on 2.0 +
            // 1.5 = 3.5.
            EXPECT_EQ(leg->totalStayTime, 2.0f);
            // The new leg chose its own length, so it is set to four frames again.
            leg->moveTime = 2.0f;
        }
        if (frame < 8) {
            ASSERT_NE(stateOf<MoveState>(cell), nullptr);
        }
    }
    EXPECT_NE(stateOf<SearchEnemyState>(cell), nullptr);
}

TEST_F(BotBrain, EveryLegIsCheckedWithoutFaultsAndNoneWithOnlyFaults) {
    const struct {
        int fault;
        float boost;  // a boosted car reaches farther in a leg of the same length
        bool allOnIsland;
    } cases[] = {{0, 1.0f, true}, {0, 1.5f, true}, {100, 1.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "fault " << c.fault << " boost " << c.boost);
        GameController::instance().AIFault = c.fault;
        PlayerCell& cell = bot({7.0f, 0.0f, -7.0f});  // in a corner: most headings lead off
        cell.addSpeed = c.boost;
        int off = 0;
        for (int i = 0; i < 100; ++i) {
            // No frame runs inside this loop, so all hundred legs start from the same spot.
            const MoveState& leg = enter<MoveState>(cell);
            ASSERT_GE(leg.moveTime, 0.1f);
            ASSERT_LE(leg.moveTime, GameController::instance().onceMoveMaxTime);
            off += !onIsland(legEnd(cell, leg));
        }
        if (c.allOnIsland) EXPECT_EQ(off, 0);
        else EXPECT_GT(off, 30);
        // Removes the car before the next case puts another in the same corner.
        engine().destroy(cell.node());
        frames(1);
    }
}

TEST_F(BotBrain, LegsGoAroundRocks) {
    GameController::instance().AIFault = 0;
    PlayerCell& cell = bot();
    // A point on the ground plane: its y holds the world z.
    const glm::vec2 rockAt(1.5f, 0.0f);
    rock({rockAt.x, 0.0f, rockAt.y});
    for (int i = 0; i < 100; ++i) {
        const glm::vec3 end = legEnd(cell, enter<MoveState>(cell));
        // Distance from the rock's axis to the leg from the car (at the origin) to its end.
        const glm::vec2 d(end.x, end.z);
        // Finds the nearest point of the leg, with the clamp keeping it between car and end. A leg
        // to (3, 0) gives t = 4.5 / 9 = 0.5 and a distance of 0, straight through the rock; a leg
        // to (0, 3) gives t = 0 and a distance of 1.5.
        const float t = std::clamp(glm::dot(rockAt, d) / glm::dot(d, d), 0.0f, 1.0f);
        EXPECT_GT(glm::length(rockAt - t * d), 0.79f) << "leg to " << end.x << ", " << end.z;
    }
}

TEST_F(BotBrain, WithNoLegThatPassesTheChecksTheSearchStillEnds) {
    GameController::instance().AIFault = 0;
    scaleIsland(0.01f);  // every leg leaves the island
    PlayerCell& cell = bot();
    const MoveState& leg = enter<MoveState>(cell);
    EXPECT_GE(leg.moveTime, 0.1f);
    // The leg that is kept still has heading and nose in agreement. The yaw is brought into the
    // range of carAngle first, so 270 becomes -90.
    EXPECT_FLOAT_EQ(cell.carAngle, noseHeading(cell) > 180.0f ? noseHeading(cell) - 360.0f : noseHeading(cell));
}

TEST_F(BotBrain, ACarOnIceTurnsItsNoseButKeepsItsHeading) {
    PlayerCell& cell = bot();
    cell.iceCount = 1;
    cell.carAngle = 33.0f;
    for (int i = 0; i < 5; ++i) {
        enter<MoveState>(cell);
        // Compared exactly, because on ice the heading must not be written at all, not just stay
        // close.
        EXPECT_EQ(cell.carAngle, 33.0f);
    }
    spawnCar({3.0f, 0.0f, -3.0f}, 0.0f, 3);
    enter<SearchEnemyState>(cell);
    cell.machine->update(0.1f);
    EXPECT_EQ(cell.carAngle, 33.0f);
    // The rival is as far along +x as along -z, so the nose turns to 45 while the heading stays at
    // 33.
    EXPECT_NEAR(noseHeading(cell), 45.0f, 1e-3f);
}

TEST_F(BotBrain, AChaseAimsAtTheRivalAndEndsWhenItHasLastedItsTime) {
    PlayerCell& cell = bot();
    PlayerCell& rival = spawnCar({3.0f, 0.0f, -3.0f}, 0.0f, 3);
    SearchEnemyState& chase = enter<SearchEnemyState>(cell);
    EXPECT_EQ(chase.lockEnemy.get(), &rival);
    cell.machine->update(1.0f);
    ASSERT_NE(stateOf<SearchEnemyState>(cell), nullptr);
    EXPECT_NEAR(cell.carAngle, 45.0f, 1e-3f);  // drives along (cos 45, 0, -sin 45): at the rival
    // This brings the chase to 2 s, which ends it although the rival is still there; after 1 s it
    // was still on.
    cell.machine->update(1.0f);
    EXPECT_NE(stateOf<MoveState>(cell), nullptr);
}

TEST_F(BotBrain, AChaseLastsWhileTheLineIsClearAndEndsBehindARock) {
    PlayerCell& cell = bot({-3.0f, 0.0f, 0.0f});
    PlayerCell& rival = spawnCar({3.0f, 0.0f, 0.0f}, 0.0f, 3);
    enter<SearchEnemyState>(cell);
    // Five updates make 1.5 s and the one after the rock 1.6 s, both short of the 2 s that end the
    // chase in the test above. The rock, not the clock, is what stops it.
    for (int i = 0; i < 5; ++i) cell.machine->update(0.3f);
    EXPECT_NE(stateOf<SearchEnemyState>(cell), nullptr) << "cars, ground and island edge do not block";

    rock({0.0f, 0.0f, 0.0f});
    cell.machine->update(0.1f);
    EXPECT_NE(stateOf<MoveState>(cell), nullptr);
    EXPECT_TRUE(rival.car.isAlive);
}

TEST_F(BotBrain, AChaseWithoutRivalsEndsAsItBegins) {
    PlayerCell& cell = bot();
    PlayerCell& other = spawnCar({3.0f, 0.0f, 0.0f}, 0.0f, 3);
    other.car.isAlive = false;
    // The machine is called directly, since the chase is already over when changeState returns.
    // The only other car is dead and does not count as a rival.
    cell.machine->changeState(std::make_unique<SearchEnemyState>());
    EXPECT_NE(stateOf<MoveState>(cell), nullptr);
}

}  // namespace
