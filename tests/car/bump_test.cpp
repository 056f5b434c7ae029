/*
 * Cars are spawned at set places and headings, started, and stepped one frame at a time until one
 * of them is frozen by a hit. The bounce has to be read in that very frame, because the freeze
 * wears off and the driving then sets the velocity again. Weights, fog and oil are put on the cars
 * before the contact, and the speeds, effects, ids and host calls that come of it are compared
 * with worked values. Loops over cases share one engine, so each pass destroys its cars and runs
 * some frames before the next pass spawns new ones.
 */
#include <cmath>

#include "engine/core/MathUtil.h"
#include "engine/run/Engine.h"
#include "match/GameController.h"
#include "match/Heading.h"
#include "support/CarFixture.h"
#include "support/RecordingHost.h"

using engine::Node;

namespace {

class Bumping : public CarFixture {
protected:
    // Without drawing the effect counts below would all be zero, so the fixture switches it on and
    // a single test switches it off again.
    Bumping() { engine().setDrawing(true); }  // effects are made only for a picture

    // Runs frames until `cell` has been hit (its freeze has started); false if it never was.
    bool untilHit(const PlayerCell& cell, int maxFrames = 200) {
        // The freeze is looked at after each frame, so the caller sees the velocity the bounce
        // gave before a later tick changes it. The limit of 200 frames is 4 seconds at 0.02 each.
        // A head-on pair needs about one: 4 units apart less two radii of 0.5 leaves 3, closed at
        // twice 1.5.
        for (int i = 0; i < maxFrames; ++i) {
            frames(1);
            if (cell.getFrizeTime() > 0.0f) return true;
        }
        return false;
    }
    // A car at `position` that drives straight at `target`.
    PlayerCell& rammer(glm::vec3 position, glm::vec3 target, int pid) {
        // The height is dropped, as a heading turns only about the vertical axis. The target must
        // not lie straight above or below, or no direction is left.
        const glm::vec3 d = target - position;
        return spawnCar(position, headingOf({d.x, d.z}), pid);
    }
    // Two cars two units either side of the centre, driving at each other along x.
    std::pair<PlayerCell*, PlayerCell*> headOn(int pidS = 2, int pidO = 3, float z = 0.0f) {
        PlayerCell& s = spawnCar({-2.0f, 0.0f, z}, 0.0f, pidS);
        PlayerCell& o = spawnCar({2.0f, 0.0f, z}, 180.0f, pidO);
        return {&s, &o};
    }
    // The explosion hangs under the cars' parent and not under a car, so it outlives the cars.
    // Callers that count effects in the next pass need a `settle` long enough for the old ones to
    // end; 60 frames are 1.2 seconds.
    void destroyAll(std::initializer_list<PlayerCell*> cells, int settle) {
        for (PlayerCell* c : cells) engine().destroy(c->node());
        frames(settle);
    }
    // Looks at direct children only, which tells whose trail it is; countNodes could not say which
    // of the two cars carries it.
    int hitTrailsOn(const PlayerCell& cell) const {
        int n = 0;
        for (Node* child : cell.node().children()) n += child->name() == "hittrail";
        return n;
    }
};

TEST_F(Bumping, HeadOnBouncesFollowTheWeights) {
    struct Case {
        float qualityS, qualityO, speedS, speedO;
    };
    // A head-on bounce has the speed 3 x (other's weight / both weights + 0.5). Weights 1 and 2
    // give the light car 3 x (2/3 + 0.5) = 3.5 and the heavy one 3 x (1/3 + 0.5) = 2.5; equal
    // weights give 3 to both.
    const Case cases[] = {{1.0f, 1.0f, 3.0f, 3.0f}, {1.0f, 2.0f, 3.5f, 2.5f}, {2.0f, 1.0f, 2.5f, 3.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.qualityS << " vs " << c.qualityO);
        auto [sp, op] = headOn();
        PlayerCell& s = *sp;
        PlayerCell& o = *op;
        s.car.quality = c.qualityS;
        o.car.quality = c.qualityO;
        startMatch();
        ASSERT_TRUE(untilHit(s));
        EXPECT_GT(o.getFrizeTime(), 0.0f);  // in the same step
        EXPECT_NEAR(speed(s), c.speedS, 1e-4f);
        EXPECT_NEAR(speed(o), c.speedO, 1e-4f);
        // Each bounces away from the other, bent towards its own heading: 2 n + h, normalized.
        EXPECT_LT(velocity(s).x, 0.0f);
        EXPECT_GT(velocity(o).x, 0.0f);
        EXPECT_NEAR(velocity(s).y, 0.0f, 1e-5f);
        destroyAll({&s, &o}, 1);
    }
}

// Both cars see the same contact, so without a rule for who makes the effect there would be two
// explosions. Ids 4 and 7 leave it to the second car, which is why the expected place is measured
// from `o`.
TEST_F(Bumping, AHeadOnPairMakesExactlyOneExplosionByTheHigherIdAndNoTrail) {
    auto [sp, op] = headOn(4, 7, 0.5f);
    PlayerCell& s = *sp;
    PlayerCell& o = *op;
    startMatch();
    ASSERT_TRUE(untilHit(s));
    EXPECT_EQ(countNodes("hit_explode"), 1);
    EXPECT_EQ(countNodes("hittrail"), 0);
    // Under the cars' parent, one collider radius from the higher id's centre, towards the other.
    Node* effect = cars().findChild("hit_explode");
    ASSERT_NE(effect, nullptr);
    const glm::vec3 expected = o.node().localPosition() + glm::vec3(-0.5f, 0.0f, 0.0f);
    EXPECT_NEAR(glm::length(effect->localPosition() - expected), 0.0f, 1e-3f);
    // Each car remembers the other's id, not its own, whichever of them made the explosion.
    EXPECT_EQ(s.car.lastCollisionId, 7);
    EXPECT_EQ(o.car.lastCollisionId, 4);
}

// Two separate bumps run in one match, 3 units apart in z so that they do not mix. The ram closes
// at 4.5 - 1.5 = 3 units a second over a gap of 1, so it hits long before the head-on pair meets,
// and the waits follow that order.
TEST_F(Bumping, WithoutAPictureBumpsBounceTheSameAndMakeNoEffect) {
    engine().setDrawing(false);
    PlayerCell& victim = spawnCar({0.0f, 0.0f, 0.0f}, 0.0f, 2);
    PlayerCell& ram = spawnCar({-2.0f, 0.0f, 0.0f}, 0.0f, 3);
    auto [sp, op] = headOn(4, 7, 3.0f);
    startMatch();
    ram.addSpeed = 3.0f;
    ASSERT_TRUE(untilHit(victim));
    EXPECT_NEAR(speed(victim), 4.5f, 1e-4f);
    ASSERT_TRUE(untilHit(*sp));
    EXPECT_NEAR(speed(*op), 3.0f, 1e-4f);
    EXPECT_EQ(countNodes("hit_explode") + countNodes("hittrail"), 0);
}

TEST_F(Bumping, ACarRammedFromBehindFliesHarderAndTrailsTheHit) {
    struct Case {
        float qualityVictim, qualityRammer, speedVictim;
    };
    // From behind the base is 4.5 instead of 3, with the same weight factor: against a rammer of
    // weight 2 the victim gets 4.5 x (2/3 + 0.5) = 5.25.
    for (const Case c : {Case{1.0f, 1.0f, 4.5f}, Case{1.0f, 2.0f, 5.25f}}) {
        SCOPED_TRACE(c.qualityRammer);
        PlayerCell& victim = spawnCar({0.0f, 0.0f, 0.0f}, 0.0f, 2);
        PlayerCell& ram = spawnCar({-2.0f, 0.0f, 0.0f}, 0.0f, 3);
        victim.car.quality = c.qualityVictim;
        ram.car.quality = c.qualityRammer;
        startMatch();
        ram.addSpeed = 3.0f;  // catches up
        ASSERT_TRUE(untilHit(victim));
        EXPECT_NEAR(speed(victim), c.speedVictim, 1e-4f);
        EXPECT_GT(velocity(victim).x, 0.0f);
        EXPECT_EQ(hitTrailsOn(victim), 1);
        // The rammer sees its victim ahead: a head-on bounce, the oil boost playing no part.
        const float q = c.qualityVictim / (c.qualityVictim + c.qualityRammer) + 0.5f;
        EXPECT_NEAR(speed(ram), 3.0f * q, 1e-4f);
        EXPECT_EQ(hitTrailsOn(ram), 0);
        // The rammer has the higher id and hit head-on: it makes the one explosion.
        EXPECT_EQ(countNodes("hit_explode"), 1);
        // The first case's explosion must be gone by the time the second one expects to count
        // exactly one.
        destroyAll({&victim, &ram}, 60);
    }
}

TEST_F(Bumping, TheHitFromBehindStartsAbove120Degrees) {
    struct Case {
        float angle, speed;
    };
    // The limit itself still counts as head-on: 120.0 gives 3 and 120.5 gives 4.5. The values half
    // a degree either side would catch a limit that had moved or become inclusive.
    for (const Case c :
         {Case{60.0f, 3.0f}, Case{119.5f, 3.0f}, Case{120.0f, 3.0f}, Case{120.5f, 4.5f}, Case{179.0f, 4.5f}}) {
        SCOPED_TRACE(c.angle);
        // S stands still heading 0; the other car comes straight at it from `angle` off that heading.
        PlayerCell& s = spawnCar({0.0f, 0.0f, 0.0f}, 0.0f, 5);
        const glm::vec3 from = headingDirection(c.angle) * 2.0f;
        PlayerCell& o = rammer(from, {0.0f, 0.0f, 0.0f}, 6);
        startMatch();
        // S must keep its place and heading until the contact, or the angle at the hit would no
        // longer be the one under test. It comes after startMatch so that the start cannot set it
        // again.
        s.car.isStart = false;
        ASSERT_TRUE(untilHit(s));
        EXPECT_NEAR(speed(s), c.speed, 1e-4f);
        destroyAll({&s, &o}, 60);
    }
}

TEST_F(Bumping, FogWeakensABounceAndOilDoesNot) {
    struct Case {
        float fogSpeed, addSpeed, speed;
    };
    // Fog scales the bounce itself, 3 x 0.7 = 2.1, while an oil factor of 1.5 leaves it at 3 and
    // not 4.5.
    for (const Case c : {Case{0.7f, 1.0f, 2.1f}, Case{1.0f, 1.5f, 3.0f}}) {
        auto [sp, op] = headOn();
        PlayerCell& s = *sp;
        startMatch();
        s.fogSpeed = c.fogSpeed;
        s.addSpeed = c.addSpeed;
        ASSERT_TRUE(untilHit(s));
        EXPECT_NEAR(speed(s), c.speed, 1e-4f) << c.fogSpeed << " " << c.addSpeed;
        destroyAll({sp, op}, 60);
    }
}

TEST_F(Bumping, AHitCarIsLeftToThePhysicsForItsFreezeAndOpensTheCreditWindow) {
    PlayerCell& s = *headOn().first;
    startMatch();
    ASSERT_TRUE(untilHit(s));
    // The full 0.3 is still there, so the freeze is set after this frame's countdown. At 0.02 a
    // tick it lasts about 15 ticks: the first ten frames below end inside it, the next ten beyond
    // it.
    EXPECT_FLOAT_EQ(s.getFrizeTime(), 0.3f);
    EXPECT_FLOAT_EQ(s.getCollisionValidedTime(), 1.5f);
    EXPECT_EQ(s.node().find("car")->getComponent<engine::Animator>()->currentStateName(), "carhit");
    frames(10);
    EXPECT_LT(velocity(s).x, 0.0f);  // still flying back, not driven
    frames(10);
    EXPECT_EQ(s.getFrizeTime(), 0.0f);
    EXPECT_NEAR(velocity(s).x, 1.5f, 1e-4f);  // driving along its heading again
    // The credit window keeps running through the freeze and after it: 1.5 - 0.4 = 1.1 is left
    // once the car drives again.
    EXPECT_NEAR(s.getCollisionValidedTime(), 1.5f - 20 * 0.02f, 1e-4f);
}

TEST_F(Bumping, AFreezeThatStartsBelowTheIslandNeverEnds) {
    // Hit by a rock while already sinking off the edge: never driven again.
    PlayerCell& cell = spawnCar({10.0f, -0.5f, 0.0f}, 0.0f, 2);
    Node& stone = rock({5.0f, -0.5f, 0.0f});
    startMatch();
    frames(1);
    // The contact is handed over by hand because the rock lies 5 units away and the two would not
    // touch.
    cell.onContactBegin({*cell.sphereCollider(), *stone.getComponent<engine::Collider>()});
    const float sideways = velocity(cell).x;
    frames(100);
    // After 100 frames, over six times the freeze, the timer has not moved. The unchanged sideways
    // speed shows that no driving has replaced the bounce.
    EXPECT_FLOAT_EQ(cell.getFrizeTime(), 0.3f);
    EXPECT_FLOAT_EQ(velocity(cell).x, sideways);
    EXPECT_TRUE(std::isfinite(velocity(cell).y));
}

TEST_F(Bumping, RocksSendCarsBackAtOneAndAHalfWhateverTheirWeight) {
    for (float quality : {1.0f, 3.0f}) {
        Node& stone = rock({0.0f, 0.0f, 0.0f});
        PlayerCell& cell = spawnCar({-3.0f, 0.0f, 0.2f}, 0.0f, 2);
        cell.car.quality = quality;
        // No car here has id 9, so finding it again afterwards proves that the rock did not write
        // to the field.
        cell.car.lastCollisionId = 9;
        startMatch();
        ASSERT_TRUE(untilHit(cell));
        EXPECT_NEAR(speed(cell), 1.5f, 1e-4f) << quality;
        EXPECT_LT(velocity(cell).x, 0.0f);
        // A rock plays no animation, makes no effect and credits nobody.
        EXPECT_EQ(cell.node().find("car")->getComponent<engine::Animator>()->currentStateName(), "idle");
        EXPECT_EQ(countNodes("hit_explode") + countNodes("hittrail"), 0);
        EXPECT_EQ(cell.getCollisionValidedTime(), 0.0f);
        EXPECT_EQ(cell.car.lastCollisionId, 9);
        engine().destroy(stone);
        engine().destroy(cell.node());
        frames(1);
    }
}

TEST_F(Bumping, ContactsWithUntaggedThingsChangeNothing) {
    Node& wall = box("wall", {0.0f, 0.5f, 0.0f}, {1.0f, 1.0f, 4.0f}, false);
    PlayerCell& cell = spawnCar({-3.0f, 0.0f, 0.0f}, 0.0f, 2);
    recorder(cell.node());
    startMatch();
    frames(100);
    // One recorded contact shows that the car did reach the wall; without it the zero freeze below
    // would prove nothing.
    EXPECT_EQ(recorder(cell.node()).count("contact wall"), 1);
    EXPECT_EQ(cell.getFrizeTime(), 0.0f);
    (void)wall;
}

class Vibration : public Bumping {};

TEST_F(Vibration, OnlyThePlayersCarShakesAndOnlyWhenSwitchedOnWithAHost) {
    struct Case {
        int isShake;
        bool host;
        bool mySelf;
        int shakes;
    };
    // The first case meets all three conditions, and each of the others drops just one, so a shake
    // there points to the condition that is ignored.
    const Case cases[] = {{1, true, true, 1}, {0, true, true, 0}, {1, false, true, 0}, {1, true, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.isShake << c.host << c.mySelf);
        // The host lives for one pass only, so its calls start from none in every case. The case
        // without a host can only check that the hit still goes through.
        std::optional<RecordingHost> host;
        if (c.host) host.emplace();
        GameController::instance().isShake = c.isShake;
        Node& stone = rock({0.0f, 0.0f, 0.0f});
        PlayerCell& cell = spawnCar({-3.0f, 0.0f, 0.0f}, 0.0f, c.mySelf ? 1 : 2, c.mySelf);
        startMatch();
        ASSERT_TRUE(untilHit(cell));
        if (host) {
            EXPECT_EQ(host->count("shake"), c.shakes);
            if (c.shakes) {
                EXPECT_EQ(host->calls[0].object, RecordingHost::kActivity);
                EXPECT_EQ(host->calls[0].args, std::vector<engine::HostValue>{engine::HostValue(std::int32_t{200})});
            }
        }
        engine().destroy(stone);
        engine().destroy(cell.node());
        frames(1);
    }
}

TEST_F(Vibration, ThePlayersCarShakesWhenACarHitsIt) {
    RecordingHost host;
    GameController::instance().isShake = 1;
    PlayerCell& me = spawnCar({-2.0f, 0.0f, 0.0f}, 0.0f, 1, true);
    spawnCar({2.0f, 0.0f, 0.0f}, 180.0f, 2);
    startMatch();
    ASSERT_TRUE(untilHit(me));
    EXPECT_EQ(host.count("shake"), 1);
    // The total over all calls is one as well, so the other car, hit in the same bump, asks the
    // host for nothing.
    EXPECT_EQ(host.calls.size(), 1u);
}

}  // namespace
