/*
 * Plays a match by its own clock and checks what time does to the round island: it shrinks, its
 * obstacles blink and are cleared, and items appear on free places. The fixture settles the
 * player's name and the map before entering the match scene, then starts a match and leaves the
 * player's car alone in the middle. Tests move on either to an absolute play time or by a span of
 * seconds, then look at the scene's nodes and at GameController. Both suites run on the same
 * fixture, since Items is an alias of Arena.
 */
#include <gtest/gtest.h>

#include "car/PlayerCell.h"
#include "engine/assets/Assets.h"
#include "engine/physics/RigidBody.h"
#include "match/GameController.h"
#include "match/GameEvent.h"
#include "scene/PreScene.h"
#include "support/MatchFixture.h"

namespace {

// A started match with the player alone and still, so that clocks and places can be watched.
class Arena : public MatchFixture {
protected:
    void SetUp() override {
        // A name is given because a nameless player gets a nickname reported in the error log, and
        // one test below compares that whole log.
        GameController::instance().playerName = "Tom";
        // The map is built when the scene is entered, so the index has to be set before that. A
        // fixed map also keeps the markers and item places the same from run to run.
        GameController::instance().useMapIndex = 0;
        enterMatchScene();
        startStillMatch();
        // Only the player's car stays, in the middle of the round island: the clocks run on
        // with nobody falling.
        for (PlayerCell* c : cars())
            if (!c->car.isMySelf) c->node().setActive(false);
        me()->node().setPosition({0.0f, 0.05f, 0.0f});
    }
    // Play time so far, as the arena counts it.
    float playTime() { return GameController::instance().gameLimitTime; }
    // The target is an absolute play time, not a span: after playUntil(29.9), playUntil(45) runs
    // about 15.1 seconds more. Targets within a test therefore have to rise.
    void playUntil(float seconds) { runSeconds(seconds - playTime()); }
    glm::vec3 mapScale() { return pre().map->localScale(); }
};

// The scale falls by 0.01 a second once 30 seconds are played: at 45 seconds it is 1 - 15 * 0.01 =
// 0.85, and the floor of 0.3 is reached at 100 seconds. The edge follows in width but keeps its
// height of 10.
TEST_F(Arena, TheIslandShrinksFromThirtySecondsToItsFloor) {
    playUntil(29.9f);
    EXPECT_EQ(mapScale(), glm::vec3(1.0f));
    playUntil(45.0f);
    EXPECT_NEAR(mapScale().x, 0.85f, 0.002f);
    EXPECT_NEAR(pre().mapCollider->localScale().x, 0.85f, 0.002f);
    EXPECT_EQ(pre().mapCollider->localScale().y, 10.0f);
    playUntil(100.5f);
    EXPECT_FLOAT_EQ(mapScale().x, 0.3f);
    playUntil(130.0f);
    EXPECT_FLOAT_EQ(mapScale().x, 0.3f);
}

// The blink starts at 60 seconds, when the scale has come down to 0.7, and the clean-up follows
// about three seconds later. The checks lie just before and just after each moment.
TEST_F(Arena, TheObstaclesBlinkThenTheCleanUpClearsThem) {
    PlayerCell& onIce = *cars()[1];
    PlayerCell& inFog = *cars()[2];
    playUntil(59.9f);
    EXPECT_FALSE(GameController::instance().startDestroy);
    playUntil(60.1f);
    EXPECT_TRUE(GameController::instance().startDestroy);
    engine::Node& land = *pre().LandLayer;
    const int doors = countTagged(land, "door");
    ASSERT_EQ(doors, 2);
    EXPECT_FALSE(land.child(0).activeSelf());  // first half second hidden
    runSeconds(0.5f);
    EXPECT_TRUE(land.child(0).activeSelf());
    // Ice and fog effects are put on two cars by hand, to show that they last through the blink
    // and are taken off by the clean-up itself.
    onIce.iceCount = 1;
    inFog.fogCount = 1;
    inFog.fogSpeed = 0.7f;
    inFog.bodyLight->setActive(true);
    playUntil(62.9f);
    EXPECT_EQ(onIce.iceCount, 1);
    EXPECT_EQ(countTagged(land, "door"), 2);
    playUntil(63.2f);
    frames(1);
    EXPECT_EQ(countTagged(land, "door"), 0);
    EXPECT_EQ(countTagged(land, "rock_collider"), 0);
    EXPECT_FALSE(pre().door1);
    // What is left of the obstacles has to be visible, even if the blink ended in a hidden half
    // second, and its body has to be free to fall.
    for (engine::Node* child : land.children()) {
        EXPECT_TRUE(child->activeSelf());
        auto* body = child->getComponent<engine::RigidBody>();
        ASSERT_NE(body, nullptr) << child->name();
        EXPECT_TRUE(body->useGravity());
        EXPECT_FALSE(body->isKinematic());
    }
    EXPECT_EQ(onIce.iceCount, 0);
    EXPECT_EQ(inFog.fogCount, 0);
    EXPECT_EQ(inFog.fogSpeed, 1.0f);
    EXPECT_FALSE(inFog.bodyLight->activeSelf());
    // The falling obstacles are removed about five seconds after the clean-up; the extra tenth is
    // margin.
    runSeconds(5.1f);
    EXPECT_EQ(land.childCount(), 0u);
    // A door event after the clean-up moves nobody.
    const glm::vec3 before = onIce.node().localPosition();
    GameEvent door;
    door.eventType = GameEventType::CollisionDoor;
    door.eventData = EventCollisionDoor(onIce.car.pid, "door1");
    pre().Refresh(door);
    EXPECT_EQ(onIce.node().localPosition(), before);
}

TEST_F(Arena, AnObstacleWithoutABodyIsStillRemovedAtTheCleanUp) {
    // The clean-up is called directly, so the match is only seconds old and the clock's own
    // clean-up cannot be what removes the node.
    engine::Node& bare = pre().LandLayer->createChild("bare");
    pre().DoDestroyTreeAndRock();
    EXPECT_EQ(log.errors(),
              std::vector<std::string>{"LandLayer/bare has no body to fall with; it is removed in place"});
    runSeconds(5.1f);
    EXPECT_EQ(pre().LandLayer->findChild("bare"), nullptr);
    (void)bare;
}

// A blink timer is left half run, as if the last match had ended in the middle of it. The new map
// has to reset it, and four seconds, longer than a whole blink, show that the new doors stay.
TEST_F(Arena, ANewMapStopsABlinkLeftFromTheLastMatch) {
    pre().timeStart = 1.2f;
    GameController::instance().isOver = true;
    pre().startNewGame();
    frames(1);
    EXPECT_EQ(pre().timeStart, -100.0f);
    runSeconds(4.0f);
    EXPECT_EQ(countTagged(*pre().LandLayer, "door"), 2);
}

// The play clock stands at 0 while the match is over, so even 80 seconds of frames bring no
// shrinking.
TEST_F(Arena, NoShrinkingWhileTheMatchIsOver) {
    GameController::instance().isOver = true;
    runSeconds(80.0f, 0.1f);
    EXPECT_EQ(mapScale(), glm::vec3(1.0f));
    EXPECT_EQ(GameController::instance().gameLimitTime, 0.0f);
}

// The scale starts at 1.2 and shrinks in proportion, so it meets 0.7 when 1.2 * (1 - 0.01 * s) =
// 0.7, which is s = 41.7 seconds after the 30 second mark, or about 71.7.
TEST_F(Arena, ABigMapScaleStartsTheCleanUpLater) {
    GameController::instance().mapScale = 1.2f;
    playUntil(71.5f);
    EXPECT_FALSE(GameController::instance().startDestroy);
    playUntil(71.8f);
    EXPECT_TRUE(GameController::instance().startDestroy);
}

// The island stops at 0.3 and so never gets down to 0.25; 140 seconds is well past the 100 at
// which the floor is reached.
TEST_F(Arena, ACleanUpScaleBelowTheFloorNeverStartsTheCleanUp) {
    GameController::instance().startDestroyScale = 0.25f;
    playUntil(140.0f);
    EXPECT_FALSE(GameController::instance().startDestroy);
    EXPECT_EQ(countTagged(*pre().LandLayer, "door"), 2);
}

using Items = Arena;

TEST_F(Items, AnItemComesEveryTenSecondsOnAFreePlace) {
    me()->car.isAlive = false;  // no car blocks a place
    // This small lead puts each later count just after an item is due instead of right on the
    // moment.
    runSeconds(0.1f);
    int chickens = 0, buckets = 0;
    for (int period = 1; period <= 10; ++period) {
        runSeconds(10.0f);
        engine::Node& items = *pre().ItemLayer;
        // The count keeps rising through the clean-up after 60 seconds, which leaves the items
        // alone.
        EXPECT_EQ(static_cast<int>(items.childCount()), period);
        const engine::Node& newest = items.child(items.childCount() - 1);
        chickens += newest.compareTag("chiken");
        buckets += newest.compareTag("oilbucket");
    }
    EXPECT_EQ(chickens + buckets, 10);
    // Every place holds an item now: no more until one is eaten.
    runSeconds(10.0f);
    EXPECT_EQ(pre().ItemLayer->childCount(), 10u);
    glm::vec3 pos;
    // With no free place the call returns false and the position is zero, so callers have to look
    // at the result before using it.
    EXPECT_FALSE(pre().getOnePoisitionToGenerateItem(pos));
    EXPECT_EQ(pos, glm::vec3(0.0f));
}

// A car blocks a place within its radius plus 0.5, measured from the marker, so the same distance
// can be free for a light car and blocked for a heavy one.
TEST_F(Items, ACarOnAPlaceBlocksItAndAHeavierCarBlocksFurther) {
    for (PlayerCell* c : cars()) c->car.isAlive = false;
    engine::Node& place = *pre().map->findChild("pos1");
    PlayerCell& car = *me();
    car.car.isAlive = true;
    // Only pos1 is left free of items.
    for (int k = 2; k <= 10; ++k)
        if (engine::Node* p = pre().map->findChild("pos" + std::to_string(k))) {
            engine::Node* item = engine().assets().instantiate("art/Prefabs/chikenwitheffect", pre().ItemLayer.get());
            item->setLocalPosition({p->localPosition().x, 0.0f, p->localPosition().z});
        }
    glm::vec3 pos;
    car.node().setPosition(place.position() + glm::vec3(0.9f, 0.0f, 0.0f));  // 0.5 radius + 0.5 clearance
    EXPECT_FALSE(pre().getOnePoisitionToGenerateItem(pos));
    car.node().setPosition(place.position() + glm::vec3(1.1f, 0.0f, 0.0f));
    EXPECT_TRUE(pre().getOnePoisitionToGenerateItem(pos));
    // The answer is local to the map, so an item put below the map at that position shrinks along
    // with it.
    EXPECT_EQ(pos, place.localPosition());
    // The radius grows to 0.5 * 1.4 = 0.7, and 0.7 + 0.5 = 1.2 is more than the 1.1 at which the
    // car stands.
    car.car.quality = 2.0f;  // scale 1.4: blocks within 1.2
    PreScene::setPlayerSize(car);
    EXPECT_FALSE(pre().getOnePoisitionToGenerateItem(pos));
    car.car.isAlive = false;
    EXPECT_TRUE(pre().getOnePoisitionToGenerateItem(pos));
}

// The places move with the map while it shrinks: a car standing on a place where it is now
// blocks it, and a car standing where the place was does not.
TEST_F(Items, TheClearanceFollowsTheShrinkingIsland) {
    for (PlayerCell* c : cars()) c->car.isAlive = false;
    pre().map->setLocalScale(glm::vec3(0.5f));
    engine::Node& place = *pre().map->findChild("pos1");
    PlayerCell& car = *me();
    car.car.isAlive = true;
    car.node().setPosition(place.position());
    glm::vec3 pos;
    // The place is drawn at random, so one draw proves little. If ten places were equally likely,
    // a pos1 wrongly left free would escape 50 draws only about once in 200 runs.
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(pre().getOnePoisitionToGenerateItem(pos));
        EXPECT_NE(pos, place.localPosition());
    }
}

}  // namespace
