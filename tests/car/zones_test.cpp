/*
 * Places cars in and out of water, food, oil, doors, fog and ice, and checks what each contact
 * does to the car and which match events it sends. A test spawns cars and zones, moves a car by
 * setting its local position, then steps a few frames so that the contact is noticed before
 * anything is read. The water tests first let two cars touch through bump(), because the credit
 * for a fall depends on the last car touched and on the time since. The event log lives on
 * "Canvas" and keeps counting when a test resets the GameController between cases.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "car/IceState.h"
#include "car/MoveState.h"
#include "device/DestroySelf.h"
#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "match/GameController.h"
#include "match/GameEvent.h"
#include "support/CarFixture.h"
#include "support/MatchEventLog.h"
#include "ui/UIManager.h"

using ::testing::ElementsAre;

namespace {

// Cars on the test island in a scene named as the match scene, with its page on "Canvas".
class Zones : public CarFixture {
protected:
    Zones() : CarFixture("PreScene") {
        events_ = &root("Canvas").addComponent<MatchEventLog>();
        engine().setDrawing(true);  // effects are made only for a picture
    }

    MatchEventLog& events() { return *events_; }

    // The position is local to land(). An empty name keeps the prefab's own; tests pass one where
    // they later look for the node or expect its name in an event.
    engine::Node& zone(const char* path, glm::vec3 position, const std::string& name = "") {
        engine::Node* node = engine().assets().instantiate(path, &land());
        EXPECT_NE(node, nullptr) << path;
        node->setLocalPosition(position);
        if (!name.empty()) node->setName(name);
        return *node;
    }
    // Lies 2 below the height at which the cars are spawned, so a car on the ground stays out of
    // it until a test lowers it.
    engine::Node& water() { return zone("art/Prefabs/Water", {0.0f, -2.0f, 0.0f}); }

    // Car a drives head-on into car b; once they have touched they drive apart.
    void bump(PlayerCell& a, PlayerCell& b) {
        // Replaces wherever a was spawned: with b at x = -1, a starts at x = -2.4. Angle 0 drives
        // towards +x and 180 towards -x, so the two close in on each other.
        a.node().setLocalPosition(b.node().localPosition() - glm::vec3(1.4f, 0.0f, 0.0f));
        a.carAngle = 0.0f;
        b.carAngle = 180.0f;
        // Stops on the first frame in which b has recorded a, so that a delay measured by the
        // caller starts at the touch. The limit of 100 frames keeps a miss from looping forever.
        for (int i = 0; i < 100 && b.car.lastCollisionId != a.car.pid; ++i) frames(1);
        ASSERT_EQ(b.car.lastCollisionId, a.car.pid) << "the cars never touched";
        a.carAngle = 180.0f;
        b.carAngle = 0.0f;
    }
    // The player's car stands still once the match is over, while every timer runs on.
    void holdPlayer() { GameController::instance().isOver = true; }
    void dropIntoWater(PlayerCell& cell) {
        // Changes the height only, to the level where water() puts its zone, so that zone has to
        // exist already.
        cell.node().setLocalPosition({cell.node().localPosition().x, -2.0f, cell.node().localPosition().z});
        frames(2);
    }
    // Adding a half rounds to the nearest frame; plain truncation could lose one when the division
    // comes out just under a whole number.
    void runSeconds(float seconds) { frames(static_cast<int>(seconds / kFrame + 0.5f)); }

private:
    MatchEventLog* events_ = nullptr;
};

TEST_F(Zones, APushIntoTheWaterIsCreditedOnlyWithinTheWindow) {
    // The two delays bracket the window: a fall one second after the touch still counts for the
    // rival, one after two seconds does not.
    const struct {
        float delay;
        bool credited;
    } cases[] = {{1.0f, true}, {2.0f, false}};
    engine::Node& waterNode = water();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delay);
        // Each case gets a fresh controller and new cars, while the water and the event log stay.
        // That is why the count after the loop is 2, one fall from each case.
        GameController::resetInstanceForTests();
        PlayerCell& a = spawnCar({-3.0f, 0.0f, 0.0f}, 0.0f, 1, true);
        PlayerCell& b = spawnCar({-1.0f, 0.0f, 0.0f}, 180.0f, 2);
        startMatch();
        bump(a, b);
        runSeconds(c.delay);
        engine::LogCapture log;
        dropIntoWater(b);

        EXPECT_FALSE(b.car.isAlive);
        EXPECT_FALSE(b.node().activeSelf());
        EXPECT_EQ(a.car.quality, c.credited ? 2.0f : 1.0f);
        EXPECT_EQ(a.car.killCount, c.credited ? 1 : 0);
        EXPECT_EQ(b.beKilledPid, c.credited ? a.car.pid : 0);
        if (c.credited) EXPECT_THAT(log.errors(), ElementsAre("MainPalyerquality add 1"));
        else EXPECT_TRUE(log.errors().empty());
        engine().destroy(a.node());
        engine().destroy(b.node());
        frames(1);
    }
    EXPECT_EQ(events().count(GameEventType::PlayerToWater), 2);
    EXPECT_TRUE(waterNode.activeSelf());
}

TEST_F(Zones, TheCreditShowsTheLosersWeightOverTheWinnerAndTheEventComesLast) {
    PlayerCell& a = spawnCar({-3.0f, 0.0f, 0.0f}, 0.0f, 1, true);
    PlayerCell& b = spawnCar({-1.0f, 0.0f, 0.0f}, 180.0f, 2);
    // A weight other than 1 tells handing over the loser's weight from adding a fixed amount: 1 +
    // 2.5 gives 3.5, and the text shows "+2.5".
    b.car.quality = 2.5f;
    water();
    startMatch();
    bump(a, b);
    // What the match sees when the event arrives: the car out, its rival already heavier.
    bool aliveSeen = true;
    float rivalWeightSeen = 0.0f;
    events().onEvent = [&](const GameEvent&) {
        aliveSeen = b.car.isAlive;
        rivalWeightSeen = a.car.quality;
    };
    dropIntoWater(b);

    EXPECT_EQ(a.showText->node().getComponent<engine::Text>()->text, "+2.5");
    EXPECT_EQ(a.car.quality, 3.5f);
    ASSERT_EQ(events().count(GameEventType::PlayerToWater), 1);
    EXPECT_FALSE(aliveSeen);
    EXPECT_EQ(rivalWeightSeen, 3.5f);
}

TEST_F(Zones, OnlyTheLastCarTouchedIsCredited) {
    PlayerCell& a = spawnCar({-3.0f, 0.0f, -3.0f}, 0.0f, 1, true);
    PlayerCell& b = spawnCar({-1.0f, 0.0f, -3.0f}, 180.0f, 2);
    PlayerCell& c = spawnCar({-3.0f, 0.0f, 4.0f}, 0.0f, 3);
    water();
    startMatch();
    bump(a, b);
    // A hit car slides off frozen; once it drives again the next rival can catch it.
    for (int i = 0; i < 200 && b.getFrizeTime() > 0.0f; ++i) frames(1);
    // lastCollisionId holds one pid: the first bump left 1 there and this one replaces it with 3,
    // so the credit goes to c alone.
    bump(c, b);
    dropIntoWater(b);

    EXPECT_EQ(c.car.killCount, 1);
    EXPECT_EQ(a.car.killCount, 0);
    EXPECT_EQ(b.beKilledPid, c.car.pid);
}

TEST_F(Zones, ARivalAlreadyInTheWaterIsNotCredited) {
    PlayerCell& a = spawnCar({-3.0f, 0.0f, 0.0f}, 0.0f, 1, true);
    PlayerCell& b = spawnCar({-1.0f, 0.0f, 0.0f}, 180.0f, 2);
    water();
    startMatch();
    bump(a, b);
    dropIntoWater(a);
    // Only two frames after a went in, well inside the credit window, so it is a being out, not
    // the time passed, that denies the credit.
    dropIntoWater(b);

    EXPECT_FALSE(a.car.isAlive);
    EXPECT_EQ(a.car.quality, 1.0f);
    EXPECT_EQ(b.beKilledPid, 0);
    EXPECT_EQ(events().count(GameEventType::PlayerToWater), 2);
}

TEST_F(Zones, ACarInTwoWatersAtOnceFallsOnce) {
    PlayerCell& a = spawnCar({-3.0f, 0.0f, 0.0f}, 0.0f, 1, true);
    PlayerCell& b = spawnCar({-1.0f, 0.0f, 0.0f}, 180.0f, 2);
    water();
    // Same place as the first, so the car meets both together. If the second contact counted as
    // well, a would weigh 3 instead of 2 and two events would be sent.
    water();
    startMatch();
    bump(a, b);
    dropIntoWater(b);

    EXPECT_EQ(events().count(GameEventType::PlayerToWater), 1);
    EXPECT_EQ(a.car.quality, 2.0f);
    EXPECT_EQ(a.car.killCount, 1);
    EXPECT_EQ(countNodes("magmaSurfaceSplash"), 1);
}

TEST_F(Zones, TheSplashIsPlacedWhereTheCarFell) {
    PlayerCell& a = spawnCar({2.0f, 0.0f, 3.0f}, 0.0f, 1, true);
    // Shifting the parent by 1 makes the car's local x of 2 differ from its world x of 3. The
    // splash's local x is expected to match the world value.
    cars().setLocalPosition({1.0f, 0.0f, 0.0f});
    water();
    a.node().setLocalPosition({2.0f, -2.0f, 3.0f});
    frames(1);
    engine::Node* splash = cars().find("magmaSurfaceSplash");
    ASSERT_NE(splash, nullptr);
    EXPECT_NEAR(splash->localPosition().x, 3.0f, 0.05f);
    EXPECT_NEAR(splash->localPosition().z, 3.0f, 0.05f);
}

TEST_F(Zones, AChickenMakesTheCarHeavierAndTheMatchResizesTheCars) {
    PlayerCell& a = spawnCar({0.0f, 0.0f, 0.0f}, 0.0f, 1, true);
    zone("art/Prefabs/chikenwitheffect", {0.0f, 0.0f, 0.0f}, "chicken1");
    frames(2);

    EXPECT_EQ(a.car.quality, 2.0f);
    EXPECT_EQ(events().count(GameEventType::RefreshSize), 1);
    EXPECT_EQ(countNodes("chicken1"), 0);
    EXPECT_NE(a.node().find("eatchiken"), nullptr);
}

TEST_F(Zones, AnItemTwoCarsTouchInOneStepIsEatenOnce) {
    const struct {
        const char* path;
        float weights;  // of both cars together, afterwards
        float speeds;
    } items[] = {{"art/Prefabs/chikenwitheffect", 3.0f, 2.0f}, {"art/Prefabs/oilbucketwitheffect", 2.0f, 2.5f}};
    for (const auto& item : items) {
        SCOPED_TRACE(item.path);
        GameController::resetInstanceForTests();
        PlayerCell& a = spawnCar({-0.3f, 0.0f, 0.0f}, 0.0f, 1, true);
        PlayerCell& b = spawnCar({0.3f, 0.0f, 0.0f}, 180.0f, 2);
        zone(item.path, {0.0f, 0.0f, 0.0f});
        frames(1);

        EXPECT_EQ(a.car.quality + b.car.quality, item.weights);
        EXPECT_EQ(a.addSpeed + b.addSpeed, item.speeds);
        engine().destroy(a.node());
        engine().destroy(b.node());
        frames(1);
    }
    // One event for both items: the chicken sends it, the oil does not.
    EXPECT_EQ(events().count(GameEventType::RefreshSize), 1);
}

TEST_F(Zones, OilBoostsDoNotAddUpAndTheLastOneEndsEightSecondsAfterIt) {
    PlayerCell& a = spawnCar({-6.0f, 0.0f, 0.0f}, 0.0f, 1, true);
    a.node().setLocalPosition({0.0f, 0.0f, 0.0f});
    zone("art/Prefabs/oilbucketwitheffect", {0.0f, 0.0f, 0.0f});
    frames(2);
    EXPECT_EQ(a.addSpeed, 1.5f);
    EXPECT_FLOAT_EQ(a.oilSpeedAddTime, 8.0f);
    engine::Node* oilEffect = a.node().find("eatoil");
    ASSERT_NE(oilEffect, nullptr);
    EXPECT_EQ(oilEffect->getComponent<DestroySelf>()->liveTime, 8.0f);
    EXPECT_EQ(a.node().find("hittrail")->getComponent<DestroySelf>()->liveTime, 8.0f);

    startMatch();  // the boost counts down only once the car has started
    holdPlayer();
    runSeconds(5.0f);
    // Taken about five seconds into the first boost. The factor stays 1.5 and the time starts
    // again at 8: still boosted 7.9 seconds later, over after 0.2 more. A timer left running would
    // have ended after about 3, and added times would have lasted about 11.
    zone("art/Prefabs/oilbucketwitheffect", a.node().localPosition());
    frames(2);
    EXPECT_EQ(a.addSpeed, 1.5f);
    runSeconds(7.9f);
    EXPECT_EQ(a.addSpeed, 1.5f);
    runSeconds(0.2f);
    EXPECT_EQ(a.addSpeed, 1.0f);
}

TEST_F(Zones, ADoorSendsOneEventThenRestsWhileTheCarCoolsDown) {
    PlayerCell& a = spawnCar({-6.0f, 0.0f, 0.0f}, 0.0f, 7, true);
    zone("art/Effects/Prefabs/gate", {0.0f, 0.0f, 0.0f}, "door1");
    zone("art/Effects/Prefabs/gate", {5.0f, 0.0f, 5.0f}, "door2");
    startMatch();
    holdPlayer();
    a.node().setLocalPosition({0.0f, 0.0f, 0.0f});
    frames(3);
    ASSERT_EQ(events().count(GameEventType::CollisionDoor), 1);
    // The pointer form of any_cast yields null for another payload type, so the assertion below
    // can report it instead of an exception ending the test.
    const auto* payload = std::any_cast<EventCollisionDoor>(&events().events[0].eventData);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload->doorName, "door1");
    EXPECT_EQ(payload->cellPid, 7);

    // What the match does with the event: the car arrives at the other door.
    a.node().setLocalPosition({5.0f, 0.0f, 5.0f});
    // Two seconds inside the second door without an event: arriving there must not send the car
    // straight back.
    runSeconds(2.0f);
    EXPECT_EQ(events().count(GameEventType::CollisionDoor), 1);

    a.node().setLocalPosition({-6.0f, 0.0f, -6.0f});
    runSeconds(1.5f);
    // A new entry, 3.5 seconds after the first event, is felt again.
    a.node().setLocalPosition({5.0f, 0.0f, 5.0f});
    frames(3);
    EXPECT_EQ(events().count(GameEventType::CollisionDoor), 2);
}

TEST_F(Zones, OverlappingFogSlowsTheCarUntilItHasLeftTheLastOne) {
    PlayerCell& bot = spawnCar({-6.0f, 0.0f, 0.0f}, 0.0f, 2);
    // Starts in IceState so that finding MoveState at the end proves that leaving the fog changed
    // the state.
    bot.setStateMachineState(std::make_unique<IceState>());
    zone("art/Prefabs/FogZone", {-1.0f, 0.0f, 0.0f});
    zone("art/Prefabs/FogZone", {1.0f, 0.0f, 0.0f});
    const struct {
        float x;
        // Left of both centres, between them, right of them, then clear of both. Between them the
        // factor is still 0.7, not 0.7 * 0.7 = 0.49, and leaving the first fog must not restore
        // full speed.
        float fogSpeed;
        bool light;
    } path[] = {{-2.0f, 0.7f, true}, {0.0f, 0.7f, true}, {2.0f, 0.7f, true}, {5.0f, 1.0f, false}};
    for (const auto& step : path) {
        SCOPED_TRACE(step.x);
        bot.node().setLocalPosition({step.x, 0.0f, 0.0f});
        frames(2);
        EXPECT_EQ(bot.fogSpeed, step.fogSpeed);
        EXPECT_EQ(bot.bodyLight->activeSelf(), step.light);
    }
    EXPECT_EQ(bot.fogCount, 0);
    // Out of the last fog the brain wanders again.
    EXPECT_NE(dynamic_cast<MoveState*>(bot.machine->currentState.get()), nullptr);
}

TEST_F(Zones, ABotOnIceKeepsItsHeadingUntilItLeavesTheLastIce) {
    PlayerCell& bot = spawnCar({-6.0f, 0.0f, 0.0f}, 0.0f, 2);
    bot.setStateMachineState(std::make_unique<MoveState>());
    zone("art/Prefabs/IceZone", {0.0f, 0.0f, 0.0f});
    zone("art/Prefabs/IceZone", {1.5f, 0.0f, 0.0f});
    bot.node().setLocalPosition({-1.0f, 0.0f, 0.0f});
    frames(2);
    ASSERT_EQ(bot.iceCount, 1);
    ASSERT_NE(dynamic_cast<IceState*>(bot.machine->currentState.get()), nullptr);

    startMatch();
    // Read after the start, when a bot in MoveState would be free to steer; on ice the angle has
    // to stay exactly this through both crossings.
    const float heading = bot.carAngle;
    bot.node().setLocalPosition({0.75f, 0.0f, 0.0f});
    frames(2);
    EXPECT_EQ(bot.iceCount, 2);
    bot.node().setLocalPosition({3.0f, 0.0f, 0.0f});
    frames(2);
    EXPECT_EQ(bot.iceCount, 1);
    EXPECT_NE(dynamic_cast<IceState*>(bot.machine->currentState.get()), nullptr);
    EXPECT_EQ(bot.carAngle, heading);

    bot.node().setLocalPosition({6.0f, 0.0f, 0.0f});
    frames(2);
    EXPECT_EQ(bot.iceCount, 0);
    EXPECT_NE(dynamic_cast<MoveState*>(bot.machine->currentState.get()), nullptr);
}

TEST_F(Zones, ThePlayerLeavingIceDrivesWhereItsNosePoints) {
    PlayerCell& me = spawnCar({-6.0f, 0.0f, 0.0f}, 30.0f, 1, true);
    zone("art/Prefabs/IceZone", {0.0f, 0.0f, 0.0f});
    me.node().setLocalPosition({0.0f, 0.0f, 0.0f});
    frames(2);
    ASSERT_EQ(me.iceCount, 1);
    // carAngle, the driving direction, is still 30 here. Leaving the ice has to copy the nose's 75
    // into it.
    me.node().setLocalEulerAngles({0.0f, 75.0f, 0.0f});  // the swipe turns the nose only
    me.node().setLocalPosition({5.0f, 0.0f, 0.0f});
    frames(2);
    EXPECT_EQ(me.iceCount, 0);
    EXPECT_FLOAT_EQ(me.carAngle, 75.0f);
}

TEST_F(Zones, OtherTagsAndStayingInsideDoNothing) {
    PlayerCell& me = spawnCar({0.0f, 0.0f, 0.0f}, 0.0f, 1, true);
    engine::Node& other = zone("art/Prefabs/FogZone", {0.0f, 0.0f, 0.0f});
    // Changed before the first frame runs, so the zone never meets the car under its own tag.
    other.setTag("Untagged");
    zone("art/Prefabs/IceZone", {0.0f, 0.0f, 0.0f});
    // Thirty frames inside still give a count of 1, because entering counts and staying does not.
    frames(30);
    EXPECT_EQ(me.fogCount, 0);
    EXPECT_EQ(me.iceCount, 1);
    EXPECT_TRUE(events().events.empty());
}

// The arena's clean-up sets the counters to 0 while cars are still inside their zones; the
// leave that follows must not take them below 0.
TEST_F(Zones, LeavingAZoneAfterTheCleanUpResetItChangesNothing) {
    PlayerCell& me = spawnCar({-6.0f, 0.0f, 0.0f}, 30.0f, 1, true);
    zone("art/Prefabs/IceZone", {0.0f, 0.0f, 0.0f});
    zone("art/Prefabs/FogZone", {0.0f, 0.0f, 0.0f});
    me.node().setLocalPosition({0.0f, 0.0f, 0.0f});
    frames(2);
    ASSERT_EQ(me.iceCount, 1);
    ASSERT_EQ(me.fogCount, 1);
    me.iceCount = 0;
    me.fogCount = 0;
    me.fogSpeed = 1.0f;
    me.node().setLocalPosition({5.0f, 0.0f, 0.0f});
    frames(2);
    EXPECT_EQ(me.iceCount, 0);
    EXPECT_EQ(me.fogCount, 0);
    EXPECT_EQ(me.fogSpeed, 1.0f);
    // Steering still works: the next ice is felt, and left, as usual.
    me.node().setLocalPosition({0.0f, 0.0f, 0.0f});
    // Had the leave taken a counter to -1, this entry would bring it to 0 and the zone would go
    // unnoticed.
    frames(2);
    EXPECT_EQ(me.iceCount, 1);
    EXPECT_EQ(me.fogCount, 1);
}

}  // namespace
