/*
 * Builds small scenes and checks how bodies move, how colliders follow their nodes, which layers
 * meet and what line casts hit. Tests place nodes with the helpers of PhysicsFixture, advance time
 * with frames(), where one frame is a step of 0.02 s, and read back positions, velocities or cast
 * results. Many casts come straight after a node was changed, with no frame between, because a
 * cast has to bring the moved colliders up to date itself. The ground's top lies at height 0, so
 * casts near it often mask its layer out.
 */
#include <cmath>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/render/MeshRenderer.h"
#include "support/PhysicsFixture.h"

using engine::BoxCollider;
using engine::MeshCollider;
using engine::Node;
using engine::RigidBody;
using engine::SphereCollider;

namespace {

class Bodies : public PhysicsFixture {};

TEST_F(Bodies, BallFallsWithStandardGravityAndRestsOnTheGround) {
    Node& ball = sphere("ball", {0.0f, 5.0f, 0.0f});
    frames(1);
    // One step of semi-implicit Euler: v = -g dt.
    EXPECT_NEAR(ball.getComponent<RigidBody>()->velocity().y, -9.81f * 0.02f, 1e-4f);
    // The fall of 4.5 units takes just under 1 s, about 48 steps; the rest of the 3 s lets the
    // ball settle with its centre one radius, 0.5, above the ground.
    frames(150);
    EXPECT_NEAR(ball.position().y, 0.5f, 0.02f);
    EXPECT_NEAR(ball.getComponent<RigidBody>()->velocity().y, 0.0f, 0.05f);
}

TEST_F(Bodies, VelocityTheGameSetsIsTheVelocityTheBodyMovesWith) {
    Node& n = mover("m", {0.0f, 3.0f, 0.0f}, {1.5f, 0.0f, -2.0f});
    frames(10);
    // Ten steps are 0.2 s, so x moves 1.5 * 0.2 = 0.3 and z -2 * 0.2 = -0.4. The narrow tolerance
    // leaves no room for damping.
    EXPECT_NEAR(n.position().x, 0.3f, 1e-4f);
    EXPECT_NEAR(n.position().z, -0.4f, 1e-4f);
    EXPECT_NEAR(n.getComponent<RigidBody>()->velocity().x, 1.5f, 1e-5f);
}

TEST_F(Bodies, GravityAndKinematicSwitchesWorkAtRunTime) {
    Node& n = sphere("rock", {0.0f, 5.0f, 0.0f});
    auto& body = *n.getComponent<RigidBody>();
    body.setIsKinematic(true);
    frames(20);
    EXPECT_FLOAT_EQ(n.position().y, 5.0f);
    // A kinematic body goes where its node is put.
    n.setLocalPosition({2.0f, 5.0f, 0.0f});
    frames(1);
    EXPECT_FLOAT_EQ(n.position().x, 2.0f);

    body.setIsKinematic(false);
    body.setUseGravity(false);
    frames(20);
    // The height must hold exactly, so no falling speed may have built up while the body was
    // kinematic.
    EXPECT_FLOAT_EQ(n.position().y, 5.0f);
    body.setUseGravity(true);
    frames(20);
    // The formula gives a fall of 0.785, but twenty semi-implicit steps add up to 9.81 * 0.02 *
    // 0.02 * 210 = 0.824. The tolerance has to cover that difference of 0.04.
    EXPECT_NEAR(n.position().y, 5.0f - 0.5f * 9.81f * 0.4f * 0.4f, 0.05f);
}

TEST_F(Bodies, FrozenRotationKeepsABodyUprightWhenItHitsSomething) {
    Node& ball = mover("ball", {-3.0f, 0.5f, 0.3f}, {4.0f, 0.0f, 0.0f});
    ball.getComponent<SphereCollider>()->setFriction(1.0f);
    box("wall", {0.0f, 0.5f, 0.0f}, {1.0f, 1.0f, 1.0f}, false);
    frames(60);
    const glm::quat r = ball.rotation();
    // The quaternions q and -q are the same rotation, so the sign of w is ignored. An absolute w
    // of 1 means no turn about any axis, despite the full friction at the wall.
    EXPECT_NEAR(std::abs(r.w), 1.0f, 1e-6f);
}

TEST_F(Bodies, ColliderCentreOffsetsTheShapeFromThePivot) {
    // The pivot sits at the bottom of the ball: resting on the ground it reads height 0.
    Node& n = root("car");
    n.setLocalPosition({0.0f, 1.0f, 0.0f});
    n.addComponent<RigidBody>();
    n.addComponent<SphereCollider>().setCenter({0.0f, 0.5f, 0.0f});
    frames(100);
    EXPECT_NEAR(n.position().y, 0.0f, 0.02f);
    // Scaled by 2 it stands twice as tall, its pivot still on the ground.
    n.setLocalScale(glm::vec3(2.0f));
    // The scale applies to the centre offset as well as the radius: both become 1, so the ball
    // spans heights 0 to 2 and the pivot need not move.
    frames(100);
    EXPECT_NEAR(n.position().y, 0.0f, 0.02f);
    // Height 1.8 is above the top of the unscaled ball, 1.0, and below that of the scaled one,
    // 2.0, so a hit proves that the shape itself grew.
    EXPECT_TRUE(physics().lineCast({0.0f, 1.8f, -3.0f}, {0.0f, 1.8f, 3.0f}, ~0));
}

TEST_F(Bodies, BodyUnderAMovedParentWritesItsLocalPositionBack) {
    Node& parent = root("layer");
    parent.setLocalPosition({10.0f, 0.0f, 0.0f});
    Node& n = parent.createChild("m");
    n.setLocalPosition({0.0f, 3.0f, 0.0f});
    auto& body = n.addComponent<RigidBody>();
    body.setUseGravity(false);
    n.addComponent<SphereCollider>();
    body.setVelocity({1.0f, 0.0f, 0.0f});
    frames(10);
    // The body moves in world space, from x = 10 to 10.2. Written back without removing the
    // parent's offset, the local x would read 10.2 instead of 0.2.
    EXPECT_NEAR(n.localPosition().x, 0.2f, 1e-4f);
    EXPECT_NEAR(n.position().x, 10.2f, 1e-4f);
}

class Colliders : public PhysicsFixture {};

TEST_F(Colliders, FollowTheirNodeWhenItMovesTurnsAndScales) {
    Node& wall = box("wall", {0.0f, 1.0f, 5.0f}, {4.0f, 2.0f, 0.2f}, false);
    auto hitZ = [&] {
        auto hit = physics().lineCastHit({0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 20.0f}, ~0);
        // -1 stands for a miss; it cannot be mistaken for a hit, as the cast runs from z = 0 to
        // 20.
        return hit ? hit->point.z : -1.0f;
    };
    // The near face lies half the depth before the centre: 5 - 0.1 = 4.9.
    EXPECT_NEAR(hitZ(), 4.9f, 1e-3f);
    wall.setLocalPosition({0.0f, 1.0f, 8.0f});
    EXPECT_NEAR(hitZ(), 7.9f, 1e-3f);  // seen by a cast before any step
    wall.setLocalScale({1.0f, 1.0f, 10.0f});
    // The depth is now 0.2 * 10 = 2, so the face is at 8 - 1 = 7.
    EXPECT_NEAR(hitZ(), 7.0f, 1e-3f);
    wall.setLocalEulerAngles({0.0f, 90.0f, 0.0f});  // its thin side now faces the cast
    // After the quarter turn the width of 4 lies along the cast, which puts the face at 8 - 2 = 6.
    EXPECT_NEAR(hitZ(), 6.0f, 1e-3f);
}

// Only what moved is placed again; a collider below a parent that moves, or that is handed to
// another parent, is among it.
TEST_F(Colliders, FollowAParentThatMovesAndANewParent) {
    Node& wall = box("wall", {0.0f, 1.0f, 5.0f}, {4.0f, 2.0f, 0.2f}, false);
    // A second wall behind the first, with its face at 14.9, shows up whenever the first is lost
    // or moves past it.
    box("still", {0.0f, 1.0f, 15.0f}, {4.0f, 2.0f, 0.2f}, false);
    Node& carrier = root("carrier");
    Node& other = root("other");
    other.setLocalPosition({0.0f, 0.0f, 3.0f});
    auto hitZ = [&] {
        auto hit = physics().lineCastHit({0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 20.0f}, ~0);
        return hit ? hit->point.z : -1.0f;
    };
    wall.setParent(&carrier);
    EXPECT_NEAR(hitZ(), 4.9f, 1e-3f);
    carrier.setLocalPosition({0.0f, 0.0f, -2.0f});
    frames(1);
    EXPECT_NEAR(hitZ(), 2.9f, 1e-3f);
    // Changing the parent keeps the local position, not the world one: local z = 5 under a parent
    // at 3 puts the wall at 8 and its face at 7.9.
    wall.setParent(&other);
    frames(1);
    EXPECT_NEAR(hitZ(), 7.9f, 1e-3f);
    other.setLocalPosition({0.0f, 0.0f, 20.0f});
    // The wall now stands at z = 25, beyond the end of the cast at 20. No frame runs first, so the
    // cast itself must notice the parent's move.
    EXPECT_NEAR(hitZ(), 14.9f, 1e-3f) << "the wall went beyond the one that stood still";
}

TEST_F(Colliders, ScalingAParentRescalesAMeshColliderOnItsChild) {
    Node& map = root("map");
    Node& edge = map.createChild("edge");
    edge.addComponent<MeshCollider>().setMesh("box", {{"size", {10.0, 1.0, 10.0}}});
    auto hitX = [&] {
        // The ground is masked out because this cast runs along y = 0, level with its top.
        auto hit = physics().lineCastHit({20.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, ~0 & ~mask("ground"));
        return hit ? hit->point.x : -1.0f;
    };
    EXPECT_NEAR(hitX(), 5.0f, 1e-3f);
    map.setLocalScale({0.5f, 10.0f, 0.5f});
    frames(1);
    // The child's own scale is untouched; the collider has to take the parent's into account,
    // which halves the distance of the face from 5 to 2.5.
    EXPECT_NEAR(hitX(), 2.5f, 1e-3f);
}

TEST_F(Colliders, MeshColliderTakesTheMeshOfItsRenderer) {
    Node& n = root("rock");
    auto& renderer = n.addComponent<engine::MeshRenderer>();
    renderer.mesh = "box";
    renderer.meshParams = {{"size", {2.0, 2.0, 2.0}}};
    // No mesh is set on the collider, so it falls back on the renderer's, which must have its name
    // and parameters by now.
    n.addComponent<MeshCollider>();
    EXPECT_TRUE(physics().lineCast({5.0f, 0.5f, 0.0f}, {0.0f, 0.5f, 0.0f}, ~0 & ~mask("ground")));
    // The box reaches 1 unit to either side, so z = 1.5 passes beside it while z = 0 above goes
    // through it.
    EXPECT_FALSE(physics().lineCast({5.0f, 0.5f, 1.5f}, {0.0f, 0.5f, 1.5f}, ~0 & ~mask("ground")));
}

TEST_F(Colliders, UnknownMeshLogsOneErrorAndCollidesWithNothing) {
    engine::LogCapture log;
    Node& n = root("odd");
    // The node stays inactive until the mesh name is set, so the collider does not start work
    // without one.
    n.setActive(false);
    n.addComponent<MeshCollider>().setMesh("teapot", nlohmann::json::object());
    n.setActive(true);
    EXPECT_EQ(log.errors(),
              std::vector<std::string>{"MeshCollider on node 'odd': no mesh 'teapot' with parameters {}"});
    // Further frames must not look the mesh up again and repeat the error.
    frames(2);
    EXPECT_EQ(log.errors().size(), 1u);
}

TEST_F(Colliders, LeaveTheWorldWhenDeactivatedOrDestroyed) {
    Node& wall = box("wall", {0.0f, 1.0f, 5.0f}, {4.0f, 2.0f, 0.2f}, false);
    auto blocked = [&] { return physics().lineCast({0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 20.0f}, ~0); };
    // The count is compared with an earlier one because the fixture's ground is a collider too.
    const std::size_t before = physics().colliderCount();
    wall.setActive(false);
    EXPECT_FALSE(blocked());
    EXPECT_EQ(physics().colliderCount(), before - 1);
    wall.setActive(true);
    EXPECT_TRUE(blocked());
    engine().destroy(wall);
    frames(1);
    EXPECT_FALSE(blocked());
    EXPECT_EQ(physics().colliderCount(), before - 1);
}

TEST_F(Colliders, ABallDropsThroughAGroundThatBecameATrigger) {
    Node& ball = sphere("ball", {0.0f, 0.5f, 0.0f});
    frames(20);
    EXPECT_NEAR(ball.position().y, 0.5f, 0.02f);
    // The ball is already resting, so the change has to reach a contact that exists, not just new
    // ones.
    ground().getComponent<BoxCollider>()->setIsTrigger(true);
    frames(30);
    // Thirty steps of free fall cover about 1.8 units, from 0.5 to about -1.3.
    EXPECT_LT(ball.position().y, -1.0f);
}

class Layers : public PhysicsFixture {};

TEST_F(Layers, GameLayersComeFromTheLayerTable) {
    EXPECT_EQ(layer("cc"), 8);
    EXPECT_EQ(layer("rock_c"), 9);
    EXPECT_EQ(layer("car"), 10);
    EXPECT_EQ(layer("ground"), 11);
    // Tests below rely on this pair: a car falls through a ground that is put on "cc".
    EXPECT_FALSE(physics().layersCollide(layer("cc"), layer("car")));
    EXPECT_TRUE(physics().layersCollide(layer("car"), layer("ground")));
    EXPECT_TRUE(physics().layersCollide(layer("car"), layer("rock_c")));
}

TEST_F(Layers, LayersThatDoNotCollideLetBodiesPass) {
    ground().setLayer(layer("cc"));
    Node& ball = sphere("ball", {0.0f, 0.5f, 0.0f});
    ball.setLayer(layer("car"));
    frames(30);
    EXPECT_LT(ball.position().y, -1.0f);
}

TEST_F(Layers, ChangingANodesLayerRefiltersItsPairs) {
    Node& ball = sphere("ball", {0.0f, 0.5f, 0.0f});
    ball.setLayer(layer("car"));
    frames(20);
    EXPECT_NEAR(ball.position().y, 0.5f, 0.02f);
    // The two are already touching, so the new layer must undo a pair that was accepted under the
    // old one.
    ground().setLayer(layer("cc"));
    frames(30);
    EXPECT_LT(ball.position().y, -1.0f);
}

TEST_F(Layers, BrokenLayerTablesAreRefusedWithOneLine) {
    struct Case {
        const char* json;
        const char* error;
    };
    const Case cases[] = {
        {"[1]", "t/layers: the layer table must be a JSON object"},
        {R"({"layers": {"x": 0}})", "t/layers: layer 'x' has index 0, not 1 to 31"},
        {R"({"layers": {"x": "8"}})", "t/layers: layer 'x' needs an index"},
        {R"({"collisions": {"nope": []}})", "t/layers: \"collisions\" names an unknown layer 'nope'"},
        {R"({"collisions": {"cc": ["nope"]}})", "t/layers: the collisions of 'cc' names an unknown layer \"nope\""},
        {R"({"lineCastsSkip": "car"})", "t/layers: \"lineCastsSkip\" must be a list of layer names"},
    };
    for (const Case& c : cases) {
        engine().assets().addInline("t/layers", c.json);
        // A new capture for each table, so the check below sees the errors of this one alone.
        engine::LogCapture log;
        EXPECT_FALSE(physics().loadLayers(engine().assets(), "t/layers")) << c.json;
        EXPECT_EQ(log.errors(), std::vector<std::string>{c.error}) << c.json;
        // The table in force stays.
        EXPECT_FALSE(physics().layersCollide(layer("cc"), layer("car")));
    }
}

TEST_F(Layers, AMissingLayerTableNamesTheResource) {
    engine::LogCapture log;
    EXPECT_FALSE(physics().loadLayers(engine().assets(), "t/none"));
    EXPECT_EQ(log.errors(), std::vector<std::string>{"t/none: resource not found"});
}

class LineCasts : public PhysicsFixture {};

TEST_F(LineCasts, DefaultLayersSkipCarsGroundAndIgnoreRaycast) {
    Node& car = sphere("car", {0.0f, 0.5f, 3.0f}, false);
    car.setLayer(layer("car"));
    const glm::vec3 from{0.0f, 0.5f, 0.0f}, to{0.0f, 0.5f, 6.0f};
    EXPECT_FALSE(physics().lineCast(from, to));
    EXPECT_TRUE(physics().lineCast(from, to, mask("car")));
    // Along the ground's top face and down into it: skipped by default, hit by mask.
    EXPECT_FALSE(physics().lineCast({0.0f, 1.0f, 0.0f}, {0.0f, -2.0f, 0.0f}));
    EXPECT_TRUE(physics().lineCast({0.0f, 1.0f, 0.0f}, {0.0f, -2.0f, 0.0f}, mask("ground")));

    car.setLayer(layer("Ignore Raycast"));
    EXPECT_FALSE(physics().lineCast(from, to));
    car.setLayer(layer("rock_c"));
    EXPECT_TRUE(physics().lineCast(from, to));
    EXPECT_FALSE(physics().lineCast(from, to, mask("cc")));
    // A mask of 0 selects no layer; it does not fall back on the default mask.
    EXPECT_FALSE(physics().lineCast(from, to, 0));
}

// A cast brings up to date only the layers it can hit; what moved on the others is seen by the
// next cast that looks for them, before any step.
TEST_F(LineCasts, SeeWhatMovedSinceACastOnOtherLayers) {
    Node& car = sphere("car", {0.0f, 0.5f, 3.0f}, false);
    car.setLayer(layer("car"));
    Node& rock = box("rock", {10.0f, 0.5f, 3.0f}, {1.0f, 1.0f, 1.0f}, false);
    const glm::vec3 from{0.0f, 0.5f, 0.0f}, to{0.0f, 0.5f, 6.0f};
    EXPECT_FALSE(physics().lineCast(from, to));
    EXPECT_TRUE(physics().lineCast(from, to, mask("car")));

    // Both nodes move without a step. The car leaves the path, its old place at z = 3 being taken
    // by the rock, so a cast for cars that used stale positions would still report a hit.
    car.setLocalPosition({0.0f, 0.5f, 20.0f});
    rock.setLocalPosition({0.0f, 0.5f, 3.0f});
    EXPECT_TRUE(physics().lineCast(from, to));
    EXPECT_FALSE(physics().lineCast(from, to, mask("car")));

    car.setLocalPosition({0.0f, 0.5f, 1.5f});
    auto hit = physics().lineCastHit(from, to, physics().defaultLineCastMask() | mask("car"));
    ASSERT_TRUE(hit);
    // The car's near side is at z = 1 and the rock's at 2.5. Had the car been left at 20, the rock
    // would be reported.
    EXPECT_EQ(hit->collider->node().name(), "car");
}

TEST_F(LineCasts, TriggersCountAsHits) {
    // Without its last argument box() makes a trigger; the solid boxes in these tests pass false.
    box("fog", {0.0f, 0.5f, 3.0f}, {2.0f, 1.0f, 2.0f});
    auto hit = physics().lineCastHit({0.0f, 0.5f, 0.0f}, {0.0f, 0.5f, 6.0f}, physics().defaultLineCastMask());
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->node(), scene().findRoot("fog"));
    EXPECT_NEAR(hit->point.z, 2.0f, 1e-3f);
    // The fraction is the share of the cast's length before the hit: 2 of 6 units.
    EXPECT_NEAR(hit->fraction, 2.0f / 6.0f, 1e-4f);
}

TEST_F(LineCasts, ReportTheNearestHitAndNothingBeyondTheEnd) {
    // The farther box is created first, so the order of creation cannot pass for nearness.
    box("far", {0.0f, 0.5f, 8.0f}, {2.0f, 1.0f, 1.0f}, false);
    box("near", {0.0f, 0.5f, 4.0f}, {2.0f, 1.0f, 1.0f}, false);
    auto hit = physics().lineCastHit({0.0f, 0.5f, 0.0f}, {0.0f, 0.5f, 10.0f}, ~0);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->node().name(), "near");
    // The near box begins at z = 3.5, so a cast that ends at 3.4 stops short of it.
    EXPECT_FALSE(physics().lineCast({0.0f, 0.5f, 0.0f}, {0.0f, 0.5f, 3.4f}, ~0));
    // Start and end are the same point: a cast without length has no direction and reports no hit.
    EXPECT_FALSE(physics().lineCast({1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, ~0));
}

TEST_F(LineCasts, ACastThatStartsInsideASolidDoesNotHitIt) {
    box("rock", {0.0f, 0.5f, 0.0f}, {2.0f, 1.0f, 2.0f}, false);
    sphere("ball", {0.0f, 0.5f, 5.0f}, false);
    // The cast leaves the box through its far face at z = 1, and leaving does not count as a hit.
    // The next one does the same with a sphere, whose surface it crosses at 5.5.
    EXPECT_FALSE(physics().lineCast({0.0f, 0.5f, 0.0f}, {0.0f, 0.5f, 3.0f}, ~0 & ~mask("ground")));
    EXPECT_FALSE(physics().lineCast({0.0f, 0.5f, 5.0f}, {0.0f, 0.5f, 8.0f}, ~0 & ~mask("ground")));
    // From outside, both are hit.
    EXPECT_TRUE(physics().lineCast({0.0f, 0.5f, 3.0f}, {0.0f, 0.5f, 0.0f}, ~0 & ~mask("ground")));
    EXPECT_TRUE(physics().lineCast({0.0f, 0.5f, 3.0f}, {0.0f, 0.5f, 5.0f}, ~0 & ~mask("ground")));
}

}  // namespace
