/*
 * Plays out the end of a match and what follows it, from a fixture in which the cars stand still
 * and the player starts at level 12. The tests put cars under water one by one, or send events
 * through UIManager to the scene, then step the frames on. They read the outcome from
 * GameController, the stored level, the open pages and the scene's nodes. The same route covers
 * the crown, the size of a car, the doors and the items. Times in these tests count from the
 * return of the helper that drowned the last car, which has already run its own two frames.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "car/PlayerCell.h"
#include "engine/animation/Animator.h"
#include "engine/core/Layers.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/run/Engine.h"
#include "engine/settings/Settings.h"
#include "match/GameController.h"
#include "match/GameEvent.h"
#include "match/StoredKeys.h"
#include "pages/GameOverPage.h"
#include "scene/PreScene.h"
#include "support/MatchFixture.h"
#include "ui/UIManager.h"

namespace {

// A match whose cars stand still once it has started, so that a test decides who falls.
class MatchResults : public MatchFixture {
protected:
    void SetUp() override {
        GameController::instance().playerName = "Tom";
        GameController::instance().playerLevel = 12;
        enterMatchScene();
        startStillMatch();
        // Cleared last, so that a count of host calls in a test holds only what came after the
        // start of the match.
        host.calls.clear();
    }
    // Into the water, as a push over the edge would put it.
    void drown(PlayerCell& car) {
        const glm::vec3 p = car.node().position();
        // Only the height changes, so the car goes down where it stands and touches no other car
        // on the way.
        car.node().setPosition({p.x, -2.0f, p.z});
        frames(2);
        // A fatal assertion leaves this helper only: the test that called it goes on with its next
        // line.
        ASSERT_FALSE(car.car.isAlive) << car.car.pid;
    }
    // Takes the living bots in the order of cars() and passes over the player and those already
    // out, so calls add up: 10 and then 1 empty the field of eleven. A count above the bots left
    // drowns them all and stops. Each fall runs its own two frames, so the falls come one after
    // another.
    void drownBots(int count) {
        for (PlayerCell* c : cars())
            if (count > 0 && !c->car.isMySelf && c->car.isAlive) drown(*c), --count;
    }
    // The fallback of -1 is no level, so a level that was not stored cannot pass for one.
    int storedLevel() { return engine::Engine::current().settings().getInt(storedKeys::kPlayerLevel.name, -1); }
};

TEST_F(MatchResults, TheLastBotFallingWinsTheMatch) {
    engine::Engine::current().setDrawing(true);  // the confetti is made only for a picture
    me()->car.killCount = 3;
    // Ten of the eleven bots: one rival is left, so the match must still be running.
    drownBots(10);
    EXPECT_FALSE(GameController::instance().isOver);
    EXPECT_EQ(pre().score->text, "消灭：3");
    drownBots(1);
    GameController& game = GameController::instance();
    EXPECT_TRUE(game.isOver);
    EXPECT_TRUE(me()->crow->activeSelf());
    EXPECT_TRUE(me()->crow->getComponent<engine::Animator>()->isPlaying("crown"));
    EXPECT_FALSE(pre().PlayingPage->node().activeSelf());
    engine::Node* confetti = pre().PhysicLayer->findChild("ConfettiShowerRainbow");
    ASSERT_NE(confetti, nullptr);
    EXPECT_EQ(confetti->localPosition().y, 1.0f);
    EXPECT_NEAR(confetti->localPosition().x, pre().mySelfCell->localPosition().x, 1e-4f);
    EXPECT_EQ(game.playerLevel, 13);
    EXPECT_EQ(storedLevel(), 13);

    // The win page comes between 1.45 s and 1.55 s. The result page replaces it between 3.90 s
    // (1.45 + 0.1 + 2.35) and 4.10 s. Each check before a page appears guards against it coming
    // too early.
    runSeconds(1.45f);
    EXPECT_EQ(pagesNamed("GameWinPage"), 0);
    runSeconds(0.1f);
    EXPECT_EQ(pagesNamed("GameWinPage"), 1);
    runSeconds(2.35f);
    EXPECT_EQ(pagesNamed("GameOverPage"), 0);
    runSeconds(0.2f);
    EXPECT_EQ(pagesNamed("GameWinPage"), 0);
    EXPECT_EQ(pagesNamed("GameOverPage"), 1);
    EXPECT_EQ(host.count("yuansheng"), 1);
}

// With twelve cars the player's place is 12 minus the bots out first: four bots out give place 8.
// levelAfter equals level where the rank must not move.
struct LossCase {
    int botsOutFirst;  // before the player falls
    int level;
    int levelAfter;
};

class MatchLosses : public MatchResults, public ::testing::WithParamInterface<LossCase> {};

TEST_P(MatchLosses, ThePlayersFallEndsTheMatchAndMovesTheRankByThePlace) {
    const LossCase c = GetParam();
    // Set after SetUp, which has put the level at 12, and before the first fall, so that the
    // result is reckoned from the case's level.
    GameController::instance().playerLevel = c.level;
    drownBots(c.botsOutFirst);
    // The player falls while bots are still in, so the result page comes about 1.5 s later,
    // without the win page that precedes it after a win.
    drown(*me());
    EXPECT_TRUE(GameController::instance().isOver);
    EXPECT_FALSE(pre().PlayingPage->node().activeSelf());
    EXPECT_EQ(storedLevel(), c.levelAfter);
    runSeconds(1.45f);
    EXPECT_EQ(pagesNamed("GameOverPage"), 0);
    runSeconds(0.1f);
    EXPECT_EQ(pagesNamed("GameOverPage"), 1);
    EXPECT_EQ(pagesNamed("GameWinPage"), 0);
}

// Places 5 and 6 lie on the two sides of the limit: fifth keeps its level and sixth loses one.
// Level 5 is the top of the first tier and stays even in last place, while level 6 drops back into
// that tier.
INSTANTIATE_TEST_SUITE_P(Places, MatchLosses,
                         ::testing::Values(LossCase{4, 12, 11},  // place 8
                                           LossCase{7, 12, 12},  // place 5
                                           LossCase{0, 5, 5},    // place 12, first tier
                                           LossCase{6, 6, 5}),   // place 6
                         [](const auto& c) {
                             // Test names must be unique and hold no spaces; the first case
                             // becomes Place8AtLevel12.
                             return "Place" + std::to_string(12 - c.param.botsOutFirst) + "AtLevel" +
                                    std::to_string(c.param.level);
                         });

TEST_F(MatchResults, FallsAfterTheEndChangeNothing) {
    drown(*me());
    // Read after the loss has been stored, so only the three later falls could change it.
    const int level = storedLevel();
    drownBots(3);
    // Long enough for a second result page to appear, had a later fall ordered one.
    runSeconds(2.0f);
    EXPECT_EQ(storedLevel(), level);
    EXPECT_EQ(pagesNamed("GameOverPage"), 1);
}

TEST_F(MatchResults, AWinAtTheTopLevelStaysThere) {
    // Level 35 is the last one, so the step a win gives has nowhere to go.
    GameController::instance().playerLevel = 35;
    drownBots(11);
    EXPECT_EQ(storedLevel(), 35);
}

TEST_F(MatchResults, ContinueBuildsANewIslandAndTheMenu) {
    drown(*me());
    runSeconds(1.6f);
    // A weak reference turns false once its node is destroyed, which shows the old island going
    // without keeping it alive or leaving a dangling pointer.
    const engine::WeakRef<engine::Node> oldMap = pre().map;
    GameEvent e;
    e.eventType = GameEventType::StartNewGame;
    UIManager::Instance().RefreshSceneByName("PreScene", e);
    // The old nodes go at the end of a frame, so the checks need one to pass first.
    frames(1);
    EXPECT_FALSE(oldMap);
    EXPECT_TRUE(pre().map);
    EXPECT_TRUE(pre().PreScenePage->node().activeSelf());
    EXPECT_EQ(cars().size(), 1u);
    EXPECT_EQ(pre().PhysicLayer->childCount(), 0u);
    EXPECT_EQ(GameController::instance().MVPPid, 0);
    EXPECT_EQ(pre().rankingText->text, "黄金5");  // level 11 after the loss in place 12
}

// The winner stands on the start marker where continue puts the next car: the old car, going at
// the end of that frame, must not push the new one off the island before it has even started.
TEST_F(MatchResults, AfterAWinContinueLeavesTheNextCarStillOnItsMarker) {
    GameController& game = GameController::instance();
    // Makes continue build the same island again, so that the new marker stands where the winner
    // stands.
    game.useMapIndex = game.mapIndex;
    // Looks the marker up anew at each call, because continue replaces the map and its nodes.
    auto marker = [this] { return pre().map->findChild("mainplayer")->position(); };
    // The case depends on the winner standing on the marker; without that the two cars would not
    // meet.
    ASSERT_LT(glm::distance(me()->node().position(), marker()), 0.05f);
    drownBots(11);
    ASSERT_TRUE(game.isOver);
    // Past the 4.1 s by which the result page of a win has come.
    runSeconds(4.2f);
    ASSERT_EQ(pagesNamed("GameOverPage"), 1);
    canvas().findChild("GameOverPage")->getComponent<GameOverPage>()->goonBtn->click();
    frames(1);

    const glm::vec3 start = me()->node().position();
    // Height is left out, as the car need not rest at the marker's own height.
    ASSERT_LT(glm::distance(glm::vec2(start.x, start.z), glm::vec2(marker().x, marker().z)), 1e-3f);
    // Measures in all three axes from the first position, so a slow drift adds up and a drop
    // counts as well.
    auto stillOnItsMarker = [&](const char* phase) {
        const glm::vec3 p = me()->node().position();
        EXPECT_LT(glm::distance(p, start), 0.02f) << phase << " at " << p.x << ", " << p.y << ", " << p.z;
    };
    for (int i = 0; i < 100; ++i) frames(1), stillOnItsMarker("menu");
    pressStart();
    // Ends as soon as the match starts, since the cars may drive from then on. The limit of 250
    // frames and the failure check keep a broken countdown from looping on.
    for (int i = 0; i < 250 && game.isOver && !HasFailure(); ++i) frames(1), stillOnItsMarker("countdown");
    EXPECT_TRUE(me()->car.isAlive);
}

TEST_F(MatchResults, TheHeaviestCarWearsTheCrownAndKeepsItOnATie) {
    std::vector<PlayerCell*> all = cars();
    PlayerCell& a = *all[3];
    PlayerCell& b = *all[5];
    a.car.quality = 2.0f;
    pre().setMVPTag();
    EXPECT_EQ(GameController::instance().MVPPid, a.car.pid);
    EXPECT_TRUE(a.crow->activeSelf());
    // Equal weight is not enough to take the crown; the holder keeps it until another car is
    // strictly heavier.
    b.car.quality = 2.0f;
    pre().setMVPTag();
    EXPECT_EQ(GameController::instance().MVPPid, a.car.pid);
    b.car.quality = 2.5f;
    pre().setMVPTag();
    EXPECT_EQ(GameController::instance().MVPPid, b.car.pid);
    EXPECT_FALSE(a.crow->activeSelf());
    EXPECT_TRUE(b.crow->activeSelf());
    // A holder that is out, or gone altogether, gives the crown up.
    b.car.isAlive = false;
    pre().setMVPTag();
    EXPECT_EQ(GameController::instance().MVPPid, a.car.pid);
    // No car has this pid. The crown goes to the first car at 2.0, because the one at 2.5 is out.
    GameController::instance().MVPPid = 99;
    pre().setMVPTag();
    EXPECT_EQ(GameController::instance().MVPPid, a.car.pid);
}

TEST_F(MatchResults, AChickenMakesTheEaterBigger) {
    PlayerCell& bot = *cars()[2];
    bot.car.quality = 2.0f;
    GameEvent e;
    e.eventType = GameEventType::RefreshSize;
    UIManager::Instance().RefreshSceneByName("PreScene", e);
    // Weight 2 gives scale 1.4; together with the 1.8 that weight 3 gives, that is 0.4 of scale
    // for each unit of weight.
    EXPECT_NEAR(bot.node().localScale().x, 1.4f, 1e-5f);
    // The same event also decides the crown anew, with no call to setMVPTag from here.
    EXPECT_EQ(GameController::instance().MVPPid, bot.car.pid);
}

TEST_F(MatchResults, ADoorSendsACarToTheOtherDoorScaledWithTheMap) {
    // The doors' positions are local to the map and the cars' are not, so an exit must be
    // multiplied by the map's scale. At a scale of 1 a missing factor would go unnoticed.
    pre().map->setLocalScale(glm::vec3(0.8f));
    PlayerCell& bot = *cars()[4];
    const float height = bot.node().localPosition().y;
    const float heading = bot.carAngle;
    GameEvent e;
    e.eventType = GameEventType::CollisionDoor;
    e.eventData = EventCollisionDoor(bot.car.pid, "door1");
    UIManager::Instance().RefreshSceneByName("PreScene", e);
    const glm::vec3 t = pre().door2->localPosition();
    EXPECT_NEAR(bot.node().localPosition().x, t.x * 0.8f, 1e-4f);
    EXPECT_NEAR(bot.node().localPosition().z, t.z * 0.8f, 1e-4f);
    // A bot changes only x and z: it keeps its height and its heading.
    EXPECT_EQ(bot.node().localPosition().y, height);
    EXPECT_EQ(bot.carAngle, heading);

    // Pid 1 is the player's car, which goes the other way, from door2 to door1.
    e.eventData = EventCollisionDoor(1, "door2");
    UIManager::Instance().RefreshSceneByName("PreScene", e);
    const glm::vec3 d1 = pre().door1->localPosition();
    EXPECT_NEAR(pre().mySelfCell->localPosition().x, d1.x * 0.8f, 1e-4f);
    // The player may get a new heading at the exit; the stored angle and the node's rotation must
    // then agree.
    EXPECT_NEAR(me()->carAngle, pre().mySelfCell->localEulerAngles().y, 1e-3f);
}

TEST_F(MatchResults, ADoorThatIsGoneMovesNobody) {
    PlayerCell& bot = *cars()[4];
    const glm::vec3 before = bot.node().localPosition();
    engine::Engine::current().destroy(*pre().door2);
    // destroy takes effect with the frame, so door2 is really gone before the event.
    frames(1);
    GameEvent e;
    e.eventType = GameEventType::CollisionDoor;
    e.eventData = EventCollisionDoor(bot.car.pid, "door1");
    UIManager::Instance().RefreshSceneByName("PreScene", e);
    e.eventData = EventCollisionDoor(bot.car.pid, "elsewhere");
    UIManager::Instance().RefreshSceneByName("PreScene", e);
    // Data of another type, an int in place of a door event, has to be passed over as well.
    e.eventData = 5;
    UIManager::Instance().RefreshSceneByName("PreScene", e);
    EXPECT_EQ(bot.node().localPosition(), before);
}

TEST_F(MatchResults, EventsWithoutAPlayersCarChangeNothing) {
    // With the player's car unregistered there is nobody to win, so even the fall of all the bots
    // leaves the match running.
    GameController::instance().clearMyCell();
    drownBots(11);
    EXPECT_FALSE(GameController::instance().isOver);
    // The last two calls pass if they return: one carries a string, the other no value at all.
    pre().Refresh(std::string("not an event"));
    pre().Refresh(std::any());
}

// Where the player's car would be after 1.5 s on its new heading.
glm::vec3 pathEnd(const PlayerCell& car) {
    const float rho = car.carAngle * 3.1415927f / 180.0f;
    // Heading 0 points along +x and 90 along -z, hence the minus sign on the sine.
    const glm::vec3 dir(std::cos(rho), 0.0f, -std::sin(rho));
    // The way is 2.25 units plus half the car's scale, so a car of scale 1 looks 2.75 units ahead.
    return car.node().position() + dir * (1.5f * 1.5f + 0.5f * car.node().localScale().x);
}

TEST_F(MatchResults, ThePlayerLeavesADoorOnAPathThatStaysOnTheIsland) {
    engine::PhysicsWorld& physics = engine().physics();
    // Twenty trips, by turns out of door1 and door2, so that one lucky heading is not enough to
    // pass.
    for (int i = 0; i < 20; ++i) {
        GameEvent e;
        e.eventType = GameEventType::CollisionDoor;
        e.eventData = EventCollisionDoor(1, i % 2 ? "door1" : "door2");
        UIManager::Instance().RefreshSceneByName("PreScene", e);
        frames(1);
        const glm::vec3 p = me()->node().position();
        const glm::vec3 end = pathEnd(*me());
        EXPECT_FALSE(physics.lineCast(end, p, engine::Layers::mask("cc"))) << i;
        EXPECT_FALSE(physics.lineCast(p, end, engine::Layers::mask("rock_c"))) << i;
    }
}

// Walled in on every side, no heading is clear: the search still ends, with an untested one.
TEST_F(MatchResults, TheHeadingSearchEndsWhenNoWayIsClear) {
    engine::Node& wall = root("wall");
    wall.setLayer(engine::Layers::nameToLayer("cc"));
    wall.setPosition(me()->node().position());
    // The ring has a radius of 1 around the car, and a path reaches at least 2.25 units, so each
    // heading crosses the wall.
    wall.addComponent<engine::MeshCollider>().setMesh(
        "ringWall", {{"radius", 1.0}, {"thickness", 0.2}, {"height", 4.0}, {"segments", 24}});
    frames(1);
    GameEvent e;
    e.eventType = GameEventType::CollisionDoor;
    // No door has this name, so the car stays inside the ring.
    e.eventData = EventCollisionDoor(1, "nowhere");
    UIManager::Instance().RefreshSceneByName("PreScene", e);
    EXPECT_NEAR(me()->carAngle, pre().mySelfCell->localEulerAngles().y, 1e-3f);
}

TEST_F(MatchResults, ChickensAndOilBucketsComeAboutEquallyOften) {
    // Cars that are out do not occupy the places, so each call can put its item down.
    for (PlayerCell* c : cars()) c->car.isAlive = false;
    int chickens = 0, buckets = 0;
    for (int i = 0; i < 400; ++i) {
        pre().generateItem();
        engine::Node& items = *pre().ItemLayer;
        ASSERT_EQ(items.childCount(), 1u);
        chickens += items.child(0).compareTag("chiken");
        buckets += items.child(0).compareTag("oilbucket");
        // Removed at once, as no frame runs in this loop and the next pass expects exactly one
        // child.
        engine().destroyNow(items.child(0));
    }
    // Each pass adds one child, so a sum of 400 also proves that no item carried a third tag.
    EXPECT_EQ(chickens + buckets, 400);
    // For 400 even picks the standard deviation is 10, so the margin of 40 is four of them and
    // chance hardly fails the test.
    EXPECT_NEAR(chickens, 200, 40);
}

}  // namespace
