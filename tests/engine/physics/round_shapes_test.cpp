// Spheres against capsules and cylinders (every car against every rock and tree), and triggers of
// any convex shape: solids stop a ball at their surface, triggers tell it when it comes in and
// goes out, from whichever side and along whichever axis.
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "support/CaseNames.h"
#include "support/PhysicsFixture.h"

using engine::Node;
using engine::RigidBody;
using Strings = std::vector<std::string>;

namespace {

enum class Shape { Capsule, LyingCapsule, Cylinder };

struct RoundCase {
    const char* name;
    Shape shape;
    glm::vec3 start;     // of the ball, radius 0.5
    glm::vec3 velocity;  // of the ball, 2 units a second
    bool meets;
    glm::vec3 stop;  // where the ball's centre is 72 frames on, against the solid when it meets it
};

// Each solid stands with its middle at (3, 3, 0): radius 0.5 and 3 long, caps counted.
const RoundCase kCases[] = {
    {"a ball stops at the side of an upright capsule", Shape::Capsule, {0, 3, 0}, {2, 0, 0}, true, {2, 3, 0}},
    {"a ball coming down stops on the cap of an upright capsule",
     Shape::Capsule,
     {3, 7, 0},
     {0, -2, 0},
     true,
     {3, 5, 0}},
    {"a ball stops at the round end of a capsule lying along x",
     Shape::LyingCapsule,
     {0, 3, 0},
     {2, 0, 0},
     true,
     {1, 3, 0}},
    {"a ball stops at the side of a capsule lying along x",
     Shape::LyingCapsule,
     {3, 3, -3},
     {0, 0, 2},
     true,
     {3, 3, -1}},
    {"a ball stops at the side of a cylinder", Shape::Cylinder, {0, 3, 0}, {2, 0, 0}, true, {2, 3, 0}},
    {"a ball coming down stops on the flat top of a cylinder",
     Shape::Cylinder,
     {3.3f, 7, 0},
     {0, -2, 0},
     true,
     {3.3f, 5, 0}},
    {"a ball coming down just past the rim of a cylinder passes it by",
     Shape::Cylinder,
     {4.05f, 7, 0},
     {0, -2, 0},
     false,
     {4.05f, 7 - 2 * 1.44f, 0}},
};

class RoundShapes : public PhysicsFixture, public ::testing::WithParamInterface<RoundCase> {
protected:
    // The solid, a kinematic body as rocks and trees are (the cylinder a fixed collider).
    Node& solid(Shape shape, bool trigger) {
        Node& n = root("post");
        n.setLocalPosition({3, 3, 0});
        if (shape == Shape::Cylinder) {
            auto& c = n.addComponent<engine::CylinderCollider>();
            c.setHeight(3);
            c.setIsTrigger(trigger);
            return n;
        }
        n.addComponent<RigidBody>().setIsKinematic(true);
        // Turned a quarter about z, the capsule's own y axis lies along the world's x.
        if (shape == Shape::LyingCapsule) n.setLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
        auto& c = n.addComponent<engine::CapsuleCollider>();
        c.setHeight(3);
        c.setIsTrigger(trigger);
        return n;
    }
};

TEST_P(RoundShapes, SolidsStopABallAtTheirSurface) {
    const RoundCase& c = GetParam();
    solid(c.shape, false);
    Node& ball = mover("ball", c.start, c.velocity);
    ReportRecorder& log = recorder(ball);
    frames(72);  // 1.44 s: every ball that meets its solid has reached it by then
    EXPECT_NEAR(ball.position().x, c.stop.x, 0.02f);
    EXPECT_NEAR(ball.position().y, c.stop.y, 0.02f);
    EXPECT_NEAR(ball.position().z, c.stop.z, 0.02f);
    EXPECT_EQ(log.changes(), c.meets ? Strings{"contact post"} : Strings{});
}

TEST_P(RoundShapes, TriggersTellABallWhenItComesInAndGoesOut) {
    const RoundCase& c = GetParam();
    solid(c.shape, true);
    Node& ball = mover("ball", c.start, c.velocity);
    ReportRecorder& log = recorder(ball);
    int frame = 0;
    for (; frame < 72 && log.changes().empty(); ++frame) frames(1);
    if (!c.meets) {
        EXPECT_EQ(log.changes(), Strings{});
        return;
    }
    // In where the solid would have stopped it, within a step's travel and the contact margin.
    EXPECT_NEAR(glm::length(ball.position() - c.stop), 0.0f, 0.07f);
    frames(200);
    // A ball coming down lands on the ground below, after it has left.
    Strings changes = log.changes();
    std::erase(changes, "contact Ground");
    EXPECT_EQ(changes, (Strings{"enter post", "exit post"}));
    EXPECT_NEAR(ball.getComponent<RigidBody>()->velocity().x, c.velocity.x, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Table, RoundShapes, ::testing::ValuesIn(kCases), NameOfCase());

class RoundTriggers : public PhysicsFixture {};

// Kinematic bodies sleep while they stand still; one the game moves into a zone is seen there.
TEST_F(RoundTriggers, AKinematicBodyTheGameMovesIntoAZoneEntersAndLeavesIt) {
    Node& zone = box("zone", {0, 2, 0}, {2, 2, 2});
    ReportRecorder& log = recorder(zone);
    Node& rock = root("rock");
    rock.setLocalPosition({6, 2, 0});
    rock.addComponent<RigidBody>().setIsKinematic(true);
    rock.addComponent<engine::CapsuleCollider>();
    frames(150);
    EXPECT_EQ(log.changes(), Strings{});
    rock.setLocalPosition({0.5f, 2, 0});
    frames(150);
    rock.setLocalPosition({-6, 2, 0});
    frames(10);
    EXPECT_EQ(log.changes(), (Strings{"enter rock", "exit rock"}));
}

// A rock that drops through the island is a trigger capsule: it meets the zones and the water on
// its way down.
TEST_F(RoundTriggers, ASinkingTriggerCapsuleEntersAndLeavesAZoneBelow) {
    ground().getComponent<engine::BoxCollider>()->setIsTrigger(true);
    Node& zone = box("water", {0, -4, 0}, {4, 2, 4});
    ReportRecorder& log = recorder(zone);
    Node& rock = root("rock");
    rock.setLocalPosition({0, 1, 0});
    rock.addComponent<RigidBody>();
    rock.addComponent<engine::CapsuleCollider>().setIsTrigger(true);
    frames(90);
    EXPECT_LT(rock.position().y, -8.0f);
    EXPECT_EQ(log.changes(), (Strings{"enter rock", "exit rock"}));
}

}  // namespace
