#include <set>

#include "engine/physics/PhysicsEvents.h"
#include "engine/run/Engine.h"
#include "support/PhysicsFixture.h"

using engine::Node;
using engine::RigidBody;
using Strings = std::vector<std::string>;

namespace {

class Contacts : public PhysicsFixture {};

TEST_F(Contacts, BeginOnceForBothNodesWithTheOtherNode) {
    Node& a = mover("a", {-2.0f, 2.0f, 0.0f}, {2.0f, 0.0f, 0.0f});
    Node& b = mover("b", {2.0f, 2.0f, 0.0f}, {-2.0f, 0.0f, 0.0f});
    ReportRecorder& ra = recorder(a);
    ReportRecorder& rb = recorder(b);
    frames(60);  // they meet after about 0.75 s and push against each other from then on
    EXPECT_EQ(ra.reports, Strings{"contact b"});
    EXPECT_EQ(rb.reports, Strings{"contact a"});
}

TEST_F(Contacts, APairThatPartsAndMeetsAgainBeginsAgain) {
    Node& a = mover("a", {-0.7f, 2.0f, 0.0f}, {2.0f, 0.0f, 0.0f});
    // Kinematic, so the first hit cannot push b away and it is still in place for the second
    // meeting.
    mover("b", {1.2f, 2.0f, 0.0f}, {0.0f, 0.0f, 0.0f}).getComponent<RigidBody>()->setIsKinematic(true);
    ReportRecorder& ra = recorder(a);
    // The gap between the surfaces is 0.9, which takes 0.45 s at 2 units per second: they touch at
    // about step 23.
    frames(25);
    ASSERT_EQ(ra.reports, Strings{"contact b"});
    a.getComponent<RigidBody>()->setVelocity({-3.0f, 0.0f, 0.0f});
    // Backing off at 3 for 0.4 s opens a gap of up to 1.2, enough to end the pair; the way back
    // takes about 20 of the 30 steps.
    frames(20);
    a.getComponent<RigidBody>()->setVelocity({3.0f, 0.0f, 0.0f});
    frames(30);
    EXPECT_EQ(ra.reports, (Strings{"contact b", "contact b"}));
}

TEST_F(Contacts, CarryThePointAndTheNormalTowardsTheReceiver) {
    struct Probe : engine::Component {
        // The zero start values match none of the expected ones, so the test fails if no contact
        // arrives.
        glm::vec3 normal{0.0f}, point{0.0f};
        void onContactBegin(const engine::Contact& c) override {
            normal = c.normal;
            point = c.point;
        }
    };
    Node& a = mover("a", {-1.5f, 2.0f, 0.0f}, {3.0f, 0.0f, 0.0f});
    Node& b = mover("b", {1.5f, 2.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    auto& pa = a.addComponent<Probe>();
    auto& pb = b.addComponent<Probe>();
    frames(40);
    // Node a is on the left, so the normal towards it points along -x, and b receives the opposite
    // one.
    EXPECT_NEAR(pa.normal.x, -1.0f, 1e-3f);
    EXPECT_NEAR(pb.normal.x, 1.0f, 1e-3f);
    EXPECT_NEAR(pa.point.y, 2.0f, 1e-3f);
}

TEST_F(Contacts, TouchingTheGroundIsAContactButRestingIsNotANewOne) {
    Node& ball = sphere("ball", {0.0f, 1.0f, 0.0f});
    ReportRecorder& r = recorder(ball);
    // The ball lands after about 16 steps and rests for the others, which must add no report.
    frames(100);
    EXPECT_EQ(r.reports, Strings{"contact Ground"});
}

class Triggers : public PhysicsFixture {
protected:
    // A car that slides along x through a zone two units wide around x = 0.
    void SetUp() override {
        zone_ = &box("zone", {0.0f, 2.0f, 0.0f}, {2.0f, 2.0f, 2.0f});
        car_ = &mover("car", {-3.0f, 2.0f, 0.0f}, {2.0f, 0.0f, 0.0f});
        zoneLog_ = &recorder(*zone_);
        carLog_ = &recorder(*car_);
    }
    Node& zone() { return *zone_; }
    Node& car() { return *car_; }
    ReportRecorder& zoneLog() { return *zoneLog_; }
    ReportRecorder& carLog() { return *carLog_; }
    void stop() { car_->getComponent<RigidBody>()->setVelocity({0.0f, 0.0f, 0.0f}); }
    void go() { car_->getComponent<RigidBody>()->setVelocity({2.0f, 0.0f, 0.0f}); }

private:
    // These point to nodes and components that live in the scene. Once a test destroys the zone or
    // the car, the accessors for that node and its recorder must no longer be used.
    Node* zone_ = nullptr;
    Node* car_ = nullptr;
    ReportRecorder* zoneLog_ = nullptr;
    ReportRecorder* carLog_ = nullptr;
};

TEST_F(Triggers, EnterStayAndExitReachBothNodes) {
    // With a ball radius of 0.5 the car is inside from x -1.5 to 1.5, roughly steps 38 to 113, and
    // ends at x 5.
    frames(200);
    EXPECT_EQ(carLog().changes(), (Strings{"enter zone", "exit zone"}));
    EXPECT_EQ(zoneLog().changes(), (Strings{"enter car", "exit car"}));
    // Crossing three units of zone and ball at 2 units per second: about 75 steps inside.
    EXPECT_NEAR(carLog().count("stay zone"), 77, 4);
    EXPECT_EQ(carLog().count("stay zone"), zoneLog().count("stay car"));
    // The trigger pushed nothing.
    EXPECT_NEAR(car().getComponent<RigidBody>()->velocity().x, 2.0f, 1e-5f);
}

TEST_F(Triggers, SolidContactsAreNotReportedAsTriggersNorTheOtherWay) {
    zone().getComponent<engine::BoxCollider>()->setIsTrigger(false);
    frames(60);
    // Compares the full list, not just changes(), so a stray stay report would show up as well.
    EXPECT_EQ(carLog().reports, Strings{"contact zone"});
}

TEST_F(Triggers, ADeactivationIsNoLeaveAndAReactivationInsideIsNoEnter) {
    for (Node* blinking : {&zone(), &car()}) {
        SCOPED_TRACE(blinking->name());
        carLog().clear();
        zoneLog().clear();
        // Puts the car back before the zone for the second round, in which the car blinks in place
        // of the zone.
        car().setLocalPosition({-3.0f, 2.0f, 0.0f});
        go();
        // The car has gone 2.4 units and stands at x -0.6.
        frames(60);  // inside now
        stop();
        ASSERT_EQ(carLog().changes(), Strings{"enter zone"});
        for (int i = 0; i < 4; ++i) {  // the blink of the island's obstacles
            blinking->setActive(false);
            frames(10);
            blinking->setActive(true);
            frames(10);
        }
        // The pair has to be remembered while one side is off; forgetting it would add an enter
        // after each of the four blinks.
        EXPECT_EQ(carLog().changes(), Strings{"enter zone"});
        EXPECT_EQ(zoneLog().changes(), Strings{"enter car"});
        go();
        frames(100);
        EXPECT_EQ(carLog().changes(), (Strings{"enter zone", "exit zone"}));
        EXPECT_EQ(zoneLog().changes(), (Strings{"enter car", "exit car"}));
    }
}

TEST_F(Triggers, NothingIsReportedWhileOneSideIsInactive) {
    frames(60);
    zone().setActive(false);
    carLog().clear();
    // The car moves from x -0.6 to 0.2, still within the zone's space, so the silence comes from
    // the zone being off and not from the car having left.
    frames(20);
    EXPECT_TRUE(carLog().reports.empty());
}

TEST_F(Triggers, LeavingWhileTheZoneIsOffEndsThePairWhenItComesBack) {
    frames(60);
    zone().setActive(false);
    frames(100);  // far past the zone now
    EXPECT_EQ(carLog().changes(), Strings{"enter zone"});
    zone().setActive(true);
    // The car is beyond x 3 by now, and the exit held back so far must come with the first step
    // after the zone returns.
    frames(1);
    EXPECT_EQ(carLog().changes(), (Strings{"enter zone", "exit zone"}));
}

TEST_F(Triggers, DestroyingAZoneDropsItsPairsWithoutALeave) {
    frames(60);
    engine().destroy(zone());
    frames(100);
    EXPECT_EQ(carLog().changes(), Strings{"enter zone"});
    // A new zone where the car now stands is a new pair.
    Node& fresh = box("fresh", car().position(), {2.0f, 2.0f, 2.0f});
    // Stopped before the next step, so the car stays inside the fresh zone.
    stop();
    frames(2);
    EXPECT_EQ(carLog().changes(), (Strings{"enter zone", "enter fresh"}));
    (void)fresh;
}

TEST_F(Triggers, DestroyingTheCarInsideTellsTheZoneNothing) {
    frames(60);
    engine().destroy(car());
    frames(30);
    EXPECT_EQ(zoneLog().changes(), Strings{"enter car"});
}

TEST_F(Triggers, AReactionThatDeactivatesItsOwnNodeStopsItsReports) {
    // Like a car that falls into the water: it leaves the game inside its own enter.
    struct Sinker : engine::Component {
        int enters = 0;
        void onTriggerEnter(engine::Collider&) override {
            ++enters;
            node().setActive(false);
        }
    };
    auto& sinker = car().addComponent<Sinker>();
    // Same place and size as the first zone, so both enters fall due in the same step. The second
    // must be dropped because the first has switched the node off.
    box("zone2", {0.0f, 2.0f, 0.0f}, {2.0f, 2.0f, 2.0f});
    frames(60);
    EXPECT_EQ(sinker.enters, 1);
    EXPECT_FALSE(car().activeSelf());
    // The recorder sits before the sinker on the node, so it heard the first enter only.
    EXPECT_EQ(carLog().changes().size(), 1u);
}

TEST_F(Triggers, ABodyThatIsATriggerFallsThroughAndReportsTheGround) {
    Node& rock = sphere("rock", {5.0f, 0.5f, 0.0f});
    ReportRecorder& r = recorder(rock);
    frames(5);
    // The rock already rests on the ground, so the same pair turns from a contact into a trigger:
    // an enter follows although the two were touching all along.
    rock.getComponent<engine::SphereCollider>()->setIsTrigger(true);
    frames(40);
    EXPECT_LT(rock.position().y, -1.0f);
    EXPECT_EQ(r.changes(), (Strings{"contact Ground", "enter Ground", "exit Ground"}));
}

class Destroying : public PhysicsFixture {};

// What a game destroys (a car when the next island is built, a chicken that was eaten) stays in
// the scene to the end of the frame, but is gone for the physics from the hand-over on.
TEST_F(Destroying, AHandedOverNodeAndItsChildrenAreGoneForThePhysicsAtOnce) {
    Node& gate = scene().createRoot("gate");
    box("wall", {0.0f, 2.0f, 0.0f}, {1.0f, 4.0f, 4.0f}, false).setParent(&gate);
    Node& zone = box("zone", {0.8f, 2.0f, 0.0f}, {0.5f, 4.0f, 4.0f});
    Node& car = mover("car", {-1.4f, 2.0f, 0.0f}, {10.0f, 0.0f, 0.0f});
    ReportRecorder& carLog = recorder(car);
    frames(1);
    ASSERT_TRUE(physics().lineCast({-3.0f, 2.0f, 1.5f}, {3.0f, 2.0f, 1.5f}, ~0));

    engine().destroy(gate);
    engine().destroy(zone);
    EXPECT_FALSE(physics().lineCast({-3.0f, 2.0f, 1.5f}, {3.0f, 2.0f, 1.5f}, ~0));
    engine().frame(0.16f);  // eight steps, through the wall's place and into the zone's
    EXPECT_TRUE(carLog.reports.empty()) << carLog.reports.front();
    EXPECT_NEAR(car.position().x, 0.4f, 1e-3f);
}

TEST_F(Destroying, AReactionThatDestroysTheOtherSideHidesItFromTheRestOfTheStep) {
    // Two cars reach one chicken in the same step; the first to eat it takes it.
    struct Eater : engine::Component {
        int* eaten = nullptr;
        void onTriggerEnter(engine::Collider& other) override {
            ++*eaten;
            engine::Engine::current().destroy(other.node());
        }
    };
    box("chicken", {0.0f, 2.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
    int eaten = 0;
    for (float x : {-1.5f, 1.5f})
        mover(x < 0 ? "left" : "right", {x, 2.0f, 0.0f}, {-2.0f * x, 0.0f, 0.0f}).addComponent<Eater>().eaten = &eaten;
    frames(30);
    EXPECT_EQ(eaten, 1);
}

// The world's step calls no behaviour: it returns what it found, which the engine delivers.
TEST_F(Triggers, TheWorldsStepReturnsItsEventsAndTellsNoBehaviour) {
    using Kind = engine::TriggerEvent::Kind;
    box("block", {-3.0f, 2.0f, 0.9f}, {1.0f, 1.0f, 1.0f}, false);
    box("start", {-3.0f, 2.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
    auto named = [](const engine::WeakRef<engine::Collider>& c) { return c.get() ? c->node().name() : "gone"; };
    const engine::StepEvents& events = physics().step(0.02f);
    ASSERT_EQ(events.contactBegins.size(), 1u);
    const std::set<std::string> touching{named(events.contactBegins[0].a), named(events.contactBegins[0].b)};
    EXPECT_EQ(touching, (std::set<std::string>{"block", "car"}));
    ASSERT_EQ(events.triggers.size(), 1u);
    EXPECT_EQ(events.triggers[0].kind, Kind::Enter);
    const std::set<std::string> entered{named(events.triggers[0].a), named(events.triggers[0].b)};
    EXPECT_EQ(entered, (std::set<std::string>{"start", "car"}));
    EXPECT_TRUE(carLog().reports.empty());
}

}  // namespace
