/*
 * Cars are spawned on the test island or beyond its edge, stepped in ticks of 0.02 seconds, and
 * their speed, place and timers compared with values worked out by hand. Most tests set the car's
 * state first and then call startMatch, since a car that has not started is not driven and its
 * timers stand still. Some leave that call out on purpose, to show which rules hold for a waiting
 * car too. The match flags are set on the shared GameController.
 */
#include <cmath>

#include "engine/run/Engine.h"
#include "match/GameController.h"
#include "support/CarFixture.h"
#include "support/RecordingHost.h"

using engine::Node;

namespace {

class Driving : public CarFixture {
protected:
    GameController& game() { return GameController::instance(); }
};

TEST_F(Driving, SpeedIsTheBaseSpeedTimesOilTimesFog) {
    struct Case {
        float addSpeed, fogSpeed, expected;
    };
    // The three factors multiply: 1.5 x 1.5 x 0.7 = 1.575 with both at work. The boost is given
    // without any oil time and must still count ten ticks later.
    const Case cases[] = {{1.0f, 1.0f, 1.5f}, {1.5f, 1.0f, 2.25f}, {1.0f, 0.7f, 1.05f}, {1.5f, 0.7f, 1.575f}};
    for (const Case& c : cases) {
        PlayerCell& cell = spawnCar({0.0f, 0.0f, 0.0f}, 90.0f, 2);
        cell.addSpeed = c.addSpeed;
        cell.fogSpeed = c.fogSpeed;
        startMatch();
        frames(10);
        EXPECT_NEAR(speed(cell), c.expected, 1e-4f) << c.addSpeed << " x " << c.fogSpeed;
        // Heading 90 drives along -z.
        EXPECT_NEAR(velocity(cell).x, 0.0f, 1e-4f);
        EXPECT_LT(velocity(cell).z, 0.0f);
        engine().destroy(cell.node());
        frames(1);
    }
}

// Both the path and the end are checked: a hop that came down again would pass a look at the last
// frame alone. 150 ticks are 3 seconds, which at 1.5 take the car from -5 to -0.5, still on the
// ground.
TEST_F(Driving, ACarOnTheGroundStaysLevelAndNeverMovesUpward) {
    PlayerCell& cell = spawnCar({-5.0f, 0.0f, 0.0f}, 0.0f, 2);
    startMatch();
    float highest = -1.0f;
    for (int i = 0; i < 150; ++i) {
        frames(1);
        highest = std::max(highest, cell.node().position().y);
        // The ground's push back leaves at most a trace of upward speed after a step.
        ASSERT_LE(velocity(cell).y, 1e-4f);
    }
    EXPECT_LT(highest, 0.01f);
    EXPECT_NEAR(cell.node().position().y, 0.0f, 0.01f);
    EXPECT_NEAR(cell.node().position().x, -5.0f + 1.5f * 3.0f, 0.02f);
}

TEST_F(Driving, ABumpThatWouldLiftACarPushesItDownInstead) {
    PlayerCell& cell = spawnCar({0.0f, 1.0f, 0.0f}, 0.0f, 2);  // not started: still the rule holds
    // The upward 4 is turned into -4 before the physics step, which then adds one tick of gravity:
    // -4 - 0.1962 = -4.1962. Turned after the step, it would come out nearer -3.8.
    cell.body()->setVelocity({0.0f, 4.0f, 0.0f});
    frames(1);
    EXPECT_LT(cell.node().position().y, 1.0f);
    EXPECT_NEAR(velocity(cell).y, -4.0f - 9.81f * 0.02f, 1e-3f);
}

TEST_F(Driving, ACarNeverLeavesTheBoxAroundTheIsland) {
    // Only x is outside the limit of 14, so z must come through unchanged. The car is not started,
    // so no driving moves it off the exact values.
    PlayerCell& cell = spawnCar({20.0f, 0.0f, -3.0f}, 0.0f, 2);
    frames(1);
    EXPECT_FLOAT_EQ(cell.node().position().x, 14.0f);
    EXPECT_FLOAT_EQ(cell.node().position().z, -3.0f);
    // Now y and z are out at once, on the negative side, and each has to be held by itself.
    cell.node().setLocalPosition({0.0f, -20.0f, -15.0f});
    frames(1);
    // Held at the bottom of the box; the step after the hold moves it by a tick of gravity at most.
    EXPECT_FLOAT_EQ(cell.node().position().z, -14.0f);
    EXPECT_NEAR(cell.node().position().y, -14.0f, 0.02f);
    frames(100);
    // Each tick puts it back; the step after it moves it by one tick of its fall.
    EXPECT_NEAR(cell.node().position().y, -14.0f + velocity(cell).y * 0.02f, 1e-3f);
}

TEST_F(Driving, KeepsUprightAndTheTrailFollowsTheCarsSize) {
    PlayerCell& cell = spawnCar({0.0f, 0.0f, 0.0f}, 0.0f, 2);
    // Pitch and roll are taken away while the yaw of 45, the car's heading, has to survive.
    cell.node().setLocalEulerAngles({30.0f, 45.0f, -10.0f});
    cell.node().setLocalScale(glm::vec3(1.4f));
    frames(1);
    const glm::vec3 e = cell.node().localEulerAngles();
    EXPECT_FLOAT_EQ(e.x, 0.0f);
    EXPECT_FLOAT_EQ(e.y, 45.0f);
    EXPECT_FLOAT_EQ(e.z, 0.0f);
    EXPECT_FLOAT_EQ(cell.trail->widthMultiplier, 1.4f);
}

TEST_F(Driving, OnceTheMatchIsOverThePlayerStopsAndTheComputerCarsDriveOn) {
    // The lanes are 6 units apart, so the two never bump and the only thing that can stop the
    // player's car is the end of the match.
    PlayerCell& me = spawnCar({-3.0f, 0.0f, 3.0f}, 0.0f, 1, true);
    PlayerCell& bot = spawnCar({-3.0f, 0.0f, -3.0f}, 0.0f, 2);
    startMatch();
    frames(20);
    ASSERT_NEAR(speed(me), 1.5f, 1e-4f);
    game().isOver = true;
    frames(1);
    EXPECT_NEAR(glm::length(velocity(me)), 0.0f, 1e-4f);
    const glm::vec3 stoppedAt = me.node().position();
    // Fifty ticks of driving would carry it 1.5 units, so an unchanged place shows that it is held
    // still and not just slowed for one frame.
    frames(50);
    EXPECT_NEAR(glm::length(me.node().position() - stoppedAt), 0.0f, 1e-4f);
    EXPECT_NEAR(speed(bot), 1.5f, 1e-4f);
}

TEST_F(Driving, TimersRunOnlyOnceTheCarHasStarted) {
    PlayerCell& cell = spawnCar({0.0f, 0.0f, 0.0f}, 0.0f, 2);
    cell.oilSpeedAddTime = 1.0f;
    cell.addSpeed = 1.5f;
    frames(10);
    EXPECT_FLOAT_EQ(cell.oilSpeedAddTime, 1.0f);
    EXPECT_NEAR(speed(cell), 0.0f, 1e-4f);  // and it is not driven
    startMatch();
    frames(10);
    // Ten ticks take 0.2 off the full second, which also shows that the ten frames before the
    // start took nothing.
    EXPECT_NEAR(cell.oilSpeedAddTime, 0.8f, 1e-5f);
}

TEST_F(Driving, AnOilBoostEndsInTheTickItRunsOutEvenOnExactlyZero) {
    struct Case {
        float left;
        int ticksBoosted;
    };
    // 0.02 - 0.02 is exactly 0: such a boost ends in its tick instead of lasting for ever.
    for (const Case c : {Case{0.02f, 0}, Case{0.03f, 1}, Case{0.1f, 4}}) {
        // The timer is counted down before the car is driven, so the tick that uses it up already
        // runs at normal speed. With 0.03 the first tick leaves 0.01 and is boosted, the second
        // ends it; 0.1 is used up in the fifth tick, which leaves four.
        PlayerCell& cell = spawnCar({0.0f, 0.0f, 0.0f}, 0.0f, 2);
        cell.addSpeed = 1.5f;
        cell.oilSpeedAddTime = c.left;
        startMatch();
        int boosted = 0;
        for (int i = 0; i < 10; ++i) {
            frames(1);
            // The mark of 2 lies between the plain speed of 1.5 and the boosted 2.25.
            boosted += speed(cell) > 2.0f;
        }
        EXPECT_EQ(boosted, c.ticksBoosted) << c.left;
        // Both are compared exactly: the factor goes back to 1 itself, and no negative rest stays
        // in the timer.
        EXPECT_EQ(cell.addSpeed, 1.0f);
        EXPECT_EQ(cell.oilSpeedAddTime, 0.0f);
        engine().destroy(cell.node());
        frames(1);
    }
}

TEST_F(Driving, ACarFallingWithNothingBelowKeepsFiniteVelocities) {
    PlayerCell& cell = spawnCar({10.0f, 0.0f, 0.0f}, 0.0f, 2);  // beyond the island's edge
    startMatch();
    // A fall multiplied by 1.5 each tick would overflow a float in roughly 220 ticks, so 600 are
    // enough to show that the cap holds.
    for (int i = 0; i < 600; ++i) {
        frames(1);
        const glm::vec3 v = velocity(cell);
        ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << "tick " << i;
    }
    // The spare 0.2 is for the tick of gravity, 0.196, that the physics adds after the speed is
    // capped.
    EXPECT_GE(velocity(cell).y, -PlayerCell::kMaxFallSpeed - 0.2f);
    EXPECT_NEAR(cell.node().position().y, -14.0f, 1.1f);
    EXPECT_TRUE(std::isfinite(cell.node().position().x));
}

TEST_F(Driving, DriversFallFastOffTheEdge) {
    PlayerCell& cell = spawnCar({7.0f, 0.0f, 0.0f}, 0.0f, 2);
    startMatch();
    frames(80);
    // Off the edge after about a second; the driving rule multiplies the fall by 1.5 each tick.
    EXPECT_LT(cell.node().position().y, -5.0f);
}

TEST_F(Driving, TheBrainRunsOnlyWhileComputerCarsMayMove) {
    // The car owns the state it is given, so the count is kept outside and reached through a
    // pointer.
    struct Counting : ActorState {
        int* updates;
        explicit Counting(int* u) : updates(u) {}
        void enter(PlayerCell&) override {}
        void update(PlayerCell&, float) override { ++*updates; }
        void exit(PlayerCell&) override {}
    };
    int updates = 0;
    PlayerCell& cell = spawnCar({0.0f, 0.0f, 0.0f}, 0.0f, 2);
    cell.setStateMachineState(std::make_unique<Counting>(&updates));
    frames(5);
    EXPECT_EQ(updates, 0);
    // The match is never started here, so this flag alone lets the brain run, once per tick.
    GameController::instance().AIStartMove = true;
    frames(5);
    EXPECT_EQ(updates, 5);
}

TEST_F(Driving, FirstFrameHidesTheCrownTheLightAndAComputerCarsArrow) {
    PlayerCell& me = spawnCar({-2.0f, 0.0f, 0.0f}, 0.0f, 1, true);
    PlayerCell& bot = spawnCar({2.0f, 0.0f, 0.0f}, 0.0f, 2);
    frames(1);
    for (PlayerCell* cell : {&me, &bot}) {
        // The nodes are hidden, not removed, so find still has to return them; the player's own
        // car loses its crown and light as well.
        EXPECT_FALSE(cell->node().find("crown")->activeSelf());
        EXPECT_FALSE(cell->node().find("bodyLight")->activeSelf());
    }
    EXPECT_TRUE(me.node().find("arrow")->activeSelf());
    EXPECT_FALSE(bot.node().find("arrow")->activeSelf());
}

TEST_F(Driving, PlayKillShowsTheTextAndPlaysItUntilItHidesItself) {
    PlayerCell& cell = spawnCar({0.0f, 0.0f, 0.0f}, 0.0f, 2);
    frames(1);
    cell.PlayKill("+2.5");
    frames(1);
    EXPECT_EQ(cell.showText->node().getComponent<engine::Text>()->text, "+2.5");
    EXPECT_EQ(cell.showText->currentStateName(), "killtext1");
    frames(60);  // the clip's end event puts the text back into its hidden state
    EXPECT_EQ(cell.showText->currentStateName(), "killtext0");
}

// A kill clip that ends by stopping its animator must not freeze the next kill text.
TEST_F(Driving, AKillTextAfterAStoppedClipPlaysAgain) {
    PlayerCell& cell = spawnCar({0.0f, 0.0f, 0.0f}, 0.0f, 2);
    frames(1);
    // Speed 0 stands for what a stopped clip leaves behind. PlayKill has to set the animator going
    // again, or the new clip would never reach its end event and the state would stay at
    // killtext1.
    cell.showText->speed = 0.0f;
    cell.PlayKill("+1");
    frames(80);
    EXPECT_EQ(cell.showText->currentStateName(), "killtext0");
}

}  // namespace
