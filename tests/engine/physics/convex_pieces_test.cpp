/*
 * Builds one L-shaped solid twice, once as a triangle mesh and once as a list of convex boxes, and
 * checks that the boxes act as a single solid for sliding balls and line casts. The fixture's
 * constructor switches the shared ground off and puts the two copies on opposite sides of the
 * origin, so tests add or subtract that offset to work in the L's own coordinates. Two further
 * tests hang pieces on a node of their own, to shrink them through a parent or to feed in
 * malformed data.
 */
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/Log.h"
#include "support/CaseNames.h"
#include "support/PhysicsFixture.h"

using engine::MeshCollider;
using engine::Node;
using engine::RigidBody;

namespace {

// An L of side 8 and height 1, its top at 0: the quarter x > 0, z > 0 is missing.
const nlohmann::json kOutline = {{-4, -4}, {4, -4}, {4, 0}, {0, 0}, {0, 4}, {-4, 4}};

// Whether a point lies on the L at least `inset` from its edge.
bool onL(glm::vec3 p, float inset) {
    // Two overlapping rectangles make the L. With an inset of 0.6 they are x -3.4 to 3.4 by z -3.4
    // to -0.6, and x -3.4 to -0.6 by z -3.4 to 3.4. Near the inner corner this is stricter than
    // the true distance: (-0.5, -0.5) is 0.71 from the corner yet is turned down.
    const auto within = [](float v, float lo, float hi) { return v >= lo && v <= hi; };
    return (within(p.x, -4 + inset, 4 - inset) && within(p.z, -4 + inset, -inset)) ||
           (within(p.x, -4 + inset, -inset) && within(p.z, -4 + inset, 4 - inset));
}

// The same L as three boxes that meet face to face at x = 0 and z = 0.
nlohmann::json lPieces() {
    auto box = [](float x0, float x1, float z0, float z1) {
        nlohmann::json points = nlohmann::json::array();
        for (float y : {0.0f, -1.0f})
            for (float x : {x0, x1})
                for (float z : {z0, z1}) points.push_back({x, y, z});
        return points;
    };
    // Each box is an array of eight points, so these braces give a JSON array of three pieces.
    return {box(-4, 0, -4, 0), box(0, 4, -4, 0), box(-4, 0, 0, 4)};
}

// The L twice, once as triangles and once as pieces, far enough apart that nothing meets both.
class Pieces : public PhysicsFixture {
protected:
    static constexpr float kApart = 20.0f;

    Pieces() {
        // The ground's top is also at height 0: left on, it would carry a ball that slid into the
        // missing quarter and answer casts made with the ground mask.
        ground().setActive(false);
        Node& mesh = root("triangles");
        mesh.setLayer(layer("ground"));
        mesh.setLocalPosition({-kApart, 0.0f, 0.0f});
        auto& triangles = mesh.addComponent<MeshCollider>();
        // Friction would slow the ball, and the slide test compares it with a path of constant
        // velocity.
        triangles.setFriction(0.0f);
        triangles.setMesh("island", {{"outline", kOutline}, {"height", 1.0}, {"bottomScale", 1.0}});
        Node& solid = root("pieces");
        solid.setLayer(layer("ground"));
        solid.setLocalPosition({kApart, 0.0f, 0.0f});
        auto& pieces = solid.addComponent<MeshCollider>();
        pieces.setFriction(0.0f);
        pieces.setPieces(lPieces());
    }

    Node& slider(const std::string& name, glm::vec3 at, glm::vec3 velocity) {
        Node& ball = sphere(name, at);
        ball.getComponent<RigidBody>()->setVelocity(velocity);
        return ball;
    }
};

struct SlideCase {
    std::string name;
    glm::vec3 start;  // of the ball's centre, from the L's origin
    glm::vec3 velocity;
    bool falls;
};

class PiecesSlide : public Pieces, public testing::WithParamInterface<SlideCase> {};

// A ball slides straight over the seams where the pieces meet, neither bumped nor slowed, and
// drops off the edge, into the missing quarter or the sea, when it drops off the triangles of the
// same solid.
TEST_P(PiecesSlide, ABallSlidesStraightAndDropsWhereItDropsOffTheTriangles) {
    const SlideCase& c = GetParam();
    const glm::vec3 offset(kApart, 0.0f, 0.0f);
    Node& onTriangles = slider("a", c.start - offset, c.velocity);
    Node& onPieces = slider("b", c.start + offset, c.velocity);
    // -1 means not dropped yet and, after the loop, never dropped.
    int dropA = -1, dropB = -1;
    float highest = 0.0f;
    for (int frame = 1; frame <= 150; ++frame) {
        frames(1);
        const glm::vec3 a = onTriangles.position() + offset, b = onPieces.position() - offset;
        // A resting centre is at 0.5, so 0.4 means the ball has clearly left the top. The first
        // such frame is kept.
        if (dropA < 0 && a.y < 0.4f) dropA = frame;
        if (dropB < 0 && b.y < 0.4f) dropB = frame;
        highest = std::max(highest, b.y);
        const glm::vec3 straight = c.start + c.velocity * (0.02f * static_cast<float>(frame));
        // The ball's radius is 0.5, so an inset of 0.6 limits the check to frames in which the
        // whole ball is over the solid and no edge can tip it.
        if (onL(straight, 0.6f)) {
            ASSERT_LT(glm::length(b - straight), 1e-3f) << "frame " << frame;
        }
    }
    EXPECT_LT(highest, 0.5f + 1e-3f) << "no bump";
    EXPECT_EQ(dropB >= 0, c.falls);
    // Covers the case without a fall too: both stay at -1 and differ by 0, while a lone drop, even
    // on frame 1, differs by at least 2.
    EXPECT_LE(std::abs(dropA - dropB), 1) << dropA << " " << dropB;
}

// The 150 steps of 0.02 s last 3 s. The first ball goes from z -3 to 3 and stays on; the second
// crosses the seam at step 25 and the edge x = 4 at step 125; the third reaches the missing
// quarter at step 50.
INSTANTIATE_TEST_SUITE_P(Paths, PiecesSlide,
                         testing::Values(SlideCase{"AcrossASeam", {-2, 0.5f, -3}, {0, 0, 2}, false},
                                         SlideCase{"AcrossASeamAndOff", {-1, 0.5f, -2}, {2, 0, 0}, true},
                                         SlideCase{"IntoTheMissingQuarter", {-2, 0.5f, 2}, {2, 0, 0}, true},
                                         SlideCase{"OffACornerAslant", {2, 0.5f, -2}, {1.5f, 0, -1.5f}, true}),
                         NameOfCase());

TEST_F(Pieces, LineCastsMeetTheTopExactlyAndNotAPieceTheyStartIn) {
    const int ground = mask("ground");
    auto hit = physics().lineCastHit({kApart - 1.0f, 3.0f, 1.0f}, {kApart - 1.0f, -3.0f, 1.0f}, ground);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->node().name(), "pieces");
    EXPECT_NEAR(hit->point.y, 0.0f, 1e-5f);
    EXPECT_NEAR(hit->normal.y, 1.0f, 1e-5f);
    EXPECT_NEAR(hit->fraction, 0.5f, 1e-5f);
    // Into the missing quarter, through the side of the other piece.
    hit = physics().lineCastHit({kApart + 2.0f, -0.5f, 2.0f}, {kApart - 2.0f, -0.5f, 2.0f}, ground);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.x, kApart, 1e-5f);
    EXPECT_NEAR(hit->normal.x, 1.0f, 1e-5f);
    EXPECT_FALSE(physics().lineCast({kApart + 2.0f, 3.0f, 2.0f}, {kApart + 2.0f, -3.0f, 2.0f}, ground));
    // Starts at half depth inside a piece and leaves through its top, which must not count as a
    // hit.
    EXPECT_FALSE(physics().lineCast({kApart - 1.0f, -0.5f, 1.0f}, {kApart - 1.0f, 3.0f, 1.0f}, ground));
    // A nearer solid in front of the pieces is the hit.
    box("rock", {kApart - 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, false);
    hit = physics().lineCastHit({kApart - 1.0f, 3.0f, 1.0f}, {kApart - 1.0f, -3.0f, 1.0f}, ~0);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->node().name(), "rock");
}

TEST_F(Pieces, ShrinkWithTheirParentAndDropWhatNoLongerStandsOnThem) {
    Node& map = root("map");
    map.setLocalPosition({0.0f, 0.0f, 40.0f});
    Node& solid = map.createChild("small");
    solid.setLayer(layer("ground"));
    solid.addComponent<MeshCollider>().setPieces(lPieces());
    // Stands at (-3, -3) from the L's origin; at half scale the L reaches only to -2.
    Node& ball = sphere("ball", {-3.0f, 0.5f, 37.0f});
    frames(5);
    EXPECT_NEAR(ball.position().y, 0.5f, 1e-3f);
    map.setLocalScale({0.5f, 0.5f, 0.5f});
    // No step runs between the scaling and this cast, so the cast itself must see the new size:
    // the arm now ends at x 2.
    auto hit = physics().lineCastHit({3.0f, -0.2f, 39.0f}, {0.0f, -0.2f, 39.0f}, mask("ground"));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.x, 2.0f, 1e-5f);
    frames(60);
    EXPECT_LT(ball.position().y, -2.0f) << "the solid shrank away from under it";
}

struct BadPieces {
    std::string name;
    nlohmann::json pieces;
};

class PiecesData : public Pieces, public testing::WithParamInterface<BadPieces> {};

TEST_P(PiecesData, MalformedPiecesLogOneErrorAndCollideWithNothing) {
    engine::LogCapture log;
    Node& n = root("odd");
    // The node stays off until its data is set, so the collider first becomes active with the
    // malformed list in place.
    n.setActive(false);
    n.addComponent<MeshCollider>().setPieces(GetParam().pieces);
    n.setActive(true);
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_EQ(log.errors()[0],
              "MeshCollider on node 'odd': \"pieces\" must be a list of pieces, each a list of points [x, y, z]");
    // The two L copies are 20 away and the ground is off, so only the odd node could be hit here.
    EXPECT_FALSE(physics().lineCast({0.0f, 3.0f, 0.0f}, {0.0f, -3.0f, 0.0f}, ~0));
}

// The braces around "a" and 1 make an object, because nlohmann::json reads a list of pairs that
// start with a string as one.
INSTANTIATE_TEST_SUITE_P(Data, PiecesData,
                         testing::Values(BadPieces{"NotAList", {{"a", 1}}},
                                         BadPieces{"APointOfTwoNumbers", {{{0, 0, 0}, {1, 1}}}},
                                         BadPieces{"AnEmptyPiece", nlohmann::json::array({nlohmann::json::array()})},
                                         BadPieces{"AWordForANumber", {{{0, 0, 0}, {1, "up", 1}}}}),
                         NameOfCase());

}  // namespace
