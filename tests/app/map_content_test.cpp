// The islands and obstacles are data; these tests hold them to what the match code assumes of
// them: markers by name, on the island, an edge that line casts meet only when they leave it,
// and obstacles that block, are seen by the bots' casts and fall at the clean-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>

#include "engine/assets/Assets.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "support/EngineFixture.h"

namespace {

using Outline = std::vector<glm::vec2>;

// Drops the height and keeps x and z, so a world z ends up in the y of the 2D point. The outline's
// points are read the same way, which lets both be compared directly.
glm::vec2 flat(glm::vec3 p) { return {p.x, p.z}; }

// Projects p on the line through a and b and clamps the result to the segment, so past an end the
// distance is to that end. For p (5, 4), a (0, 0), b (2, 0), t is 10 / 4 = 2.5, clamped to 1, and
// the distance is that from (2, 0), which is 5. The ends must differ, as the squared length of ab
// is the divisor.
float segmentDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
    const glm::vec2 ab = b - a;
    const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
    return glm::length(p - (a + t * ab));
}

// The distance has no sign: a point outside the outline gets a positive value too. The marker test
// therefore needs its ground cast to tell inside from outside.
float edgeDistance(const Outline& poly, glm::vec2 p) {
    float d = 1e9f;
    // j trails i by one and starts at the last point, so the closing edge from last to first is
    // measured as well.
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
        d = std::min(d, segmentDistance(p, poly[j], poly[i]));
    return d;
}

// The sign tells on which side of a the vector b points, and zero means they are parallel.
// segmentsCross relies on the sign alone.
float cross(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

bool segmentsCross(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d) {
    // A product is negative only if the two ends lie strictly on opposite sides of the other
    // segment's line. For (0, 0)-(2, 0) and (1, -1)-(1, 1) both products are -4, so they cross. An
    // end that just touches the other line gives zero and counts as no crossing.
    return cross(b - a, c - a) * cross(b - a, d - a) < 0.0f && cross(d - c, a - c) * cross(d - c, b - c) < 0.0f;
}

// How the straight line between two points on the island relates to its edge.
enum class Path { StaysOn, LeavesIt, Grazes };

// Both points are taken to be on the island: a line wholly outside crosses no edge either and
// would come back as StaysOn.
Path pathBetween(const Outline& poly, glm::vec2 a, glm::vec2 b) {
    float closest = 1e9f;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        // A true crossing decides at once, even if it passes close to a corner.
        if (segmentsCross(a, b, poly[j], poly[i])) return Path::LeavesIt;
        // Here the corner is the point and the path is the segment, the reverse of edgeDistance.
        // It catches a line running through a corner, where segmentsCross may see only zeros.
        closest = std::min({closest, segmentDistance(poly[i], a, b)});
    }
    return closest < 0.05f ? Path::Grazes : Path::StaysOn;
}

// Walks the subtree depth first, a node's own colliders before those of its children, and appends
// to out without clearing it.
void collectColliders(const engine::Node& n, std::vector<const engine::Collider*>& out) {
    for (const engine::Collider* c : n.getComponents<engine::Collider>()) out.push_back(c);
    for (const engine::Node* child : n.children()) collectColliders(*child, out);
}

struct Marker {
    std::string name;
    glm::vec3 position;
};

// A map and its edge collider as the match places them: at the origin, the collider scaled
// ten times in height.
class MapContent : public EngineFixture, public ::testing::WithParamInterface<int> {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can use map_ and
    // collider_ without checking them again.
    void SetUp() override {
        name_ = "map" + std::to_string(GetParam());
        // The capture has to exist before the prefabs are loaded, and it stays through the first
        // frame, so a complaint from either fails the set-up.
        engine::LogCapture log;
        map_ = engine().assets().instantiate("art/Prefabs/" + name_, &root("MapAndPlayerLayer"));
        collider_ = engine().assets().instantiate("art/Prefabs/" + name_ + "_collider", &root("Colliders"));
        if (collider_) collider_->setLocalScale({1.0f, 10.0f, 1.0f});
        frames(1);
        ASSERT_TRUE(map_ && collider_);
        // The message is built only when the check fails, so front() is never asked of an empty
        // log.
        ASSERT_TRUE(log.lines().empty()) << log.lines().front().text;
        engine::Node* ground = map_->findChild("ground");
        ASSERT_TRUE(ground);
        const auto* mesh = ground->getComponent<engine::MeshRenderer>();
        ASSERT_TRUE(mesh && mesh->mesh == "island");
        // Each point is a pair of x and z, taken from the mesh's own parameters, so the tests
        // measure against the shape that is drawn and not a copy of it.
        for (const auto& p : mesh->meshParams["outline"]) outline_.emplace_back(p[0].get<float>(), p[1].get<float>());
    }

    // The markers "prefix1", "prefix2", ... up to the first number missing.
    std::vector<Marker> numbered(const std::string& prefix) const {
        std::vector<Marker> out;
        // Counting stops at the first gap: with enemy1, enemy2 and enemy4 the result holds two
        // markers. countNamed exists to notice the one left behind.
        for (int i = 1;; ++i) {
            const engine::Node* n = map_->findChild(prefix + std::to_string(i));
            if (!n) return out;
            out.push_back({n->name(), n->position()});
        }
    }

    int countNamed(const std::string& prefix) const {
        const std::vector<engine::Node*> children = map_->children();
        return static_cast<int>(std::count_if(children.begin(), children.end(), [&](const engine::Node* n) {
            // A digit must follow the prefix, so "pos1" counts but "pos" and "position" do not.
            // The size is compared first so that the index stays within the name.
            return n->name().rfind(prefix, 0) == 0 && n->name().size() > prefix.size() &&
                   std::isdigit(static_cast<unsigned char>(n->name()[prefix.size()]));
        }));
    }

    std::vector<Marker> starts() const {
        std::vector<Marker> out;
        // A missing player is left out quietly here; the test of the markers' names is the one
        // that reports it.
        if (const engine::Node* player = map_->findChild("mainplayer"))
            out.push_back({"mainplayer", player->position()});
        for (const Marker& m : numbered("enemy")) out.push_back(m);
        return out;
    }

    std::vector<Marker> allMarkers() const {
        std::vector<Marker> out = starts();
        for (const char* prefix : {"landscape", "pos"})
            for (const Marker& m : numbered(prefix)) out.push_back(m);
        return out;
    }

    bool castHitsEdge(glm::vec3 from, glm::vec3 to) {
        // Only the "cc" layer is in the mask, so the ground and obstacles on other layers cannot
        // answer for the edge.
        return engine().physics().lineCast(from, to, engine::Layers::mask("cc"));
    }

    std::string name_;
    engine::Node* map_ = nullptr;
    engine::Node* collider_ = nullptr;
    // Corners in order, the last joined to the first. They are compared with world positions as
    // they stand, which holds because the map node sits at the origin without turn or scale.
    Outline outline_;
};

void expectAtOriginUnscaled(const engine::Node& n) {
    EXPECT_EQ(n.localPosition(), glm::vec3(0.0f)) << n.name();
    // glm's constructor takes w first, so this is the identity rotation.
    EXPECT_EQ(n.localRotation(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f)) << n.name();
    EXPECT_EQ(n.localScale(), glm::vec3(1.0f)) << n.name();
}

TEST_P(MapContent, EveryMarkerTheMatchLooksForIsThereByNumber) {
    EXPECT_EQ(map_->name(), name_);
    expectAtOriginUnscaled(*map_);
    for (const char* layer : {"ItemLayer", "LandLayer"}) {
        const engine::Node* n = map_->findChild(layer);
        ASSERT_TRUE(n) << layer;
        expectAtOriginUnscaled(*n);
    }
    EXPECT_TRUE(map_->findChild("mainplayer"));
    // With "mainplayer" these make twelve starting places.
    EXPECT_EQ(numbered("enemy").size(), 11u);
    // Doors need two landscape places; the match looks at ten at most, and item places too.
    const std::size_t landscapes = numbered("landscape").size();
    EXPECT_GE(landscapes, 2u);
    EXPECT_LE(landscapes, 10u);
    // Landscape1, landscape2 and landscape4 would give 2 from numbered and 3 here, so the
    // comparison exposes the gap.
    EXPECT_EQ(countNamed("landscape"), static_cast<int>(landscapes)) << "a gap in the numbers";
    const std::size_t places = numbered("pos").size();
    EXPECT_GE(places, 1u);
    EXPECT_LE(places, 10u);
    EXPECT_EQ(countNamed("pos"), static_cast<int>(places)) << "a gap in the numbers";
    // The clean-up drops what is not a zone, and only a body can drop.
    for (const engine::Node* zone : map_->findChild("LandLayer")->children())
        EXPECT_TRUE(zone->compareTag("ice") || zone->compareTag("fog")) << zone->name();
}

TEST_P(MapContent, MarkersStandOnTheIslandWithRoomForTheCars) {
    const int ground = engine::Layers::mask("ground");
    for (const Marker& m : allMarkers()) {
        EXPECT_FLOAT_EQ(m.position.y, 0.0f) << m.name;
        // The cast runs from five above the marker to five below and must first meet the map's own
        // ground, at height zero.
        const auto hit =
            engine().physics().lineCastHit(m.position + glm::vec3(0, 5, 0), m.position - glm::vec3(0, 5, 0), ground);
        ASSERT_TRUE(hit) << m.name << " is over the water";
        EXPECT_EQ(&hit->collider->node(), map_->findChild("ground")) << m.name;
        EXPECT_NEAR(hit->point.y, 0.0f, 1e-3f) << m.name;
    }
    const std::vector<Marker> s = starts();
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Starts and item places must keep this distance from the edge. Landscape places are held
        // only to being over the ground.
        EXPECT_GE(edgeDistance(outline_, flat(s[i].position)), 1.0f) << s[i].name;
        for (std::size_t k = i + 1; k < s.size(); ++k)
            EXPECT_GE(glm::distance(s[i].position, s[k].position), 1.2f) << s[i].name << " " << s[k].name;
    }
    for (const Marker& p : numbered("pos")) EXPECT_GE(edgeDistance(outline_, flat(p.position)), 1.0f) << p.name;
    // A rock or a door on a landscape place must not sit on a car or an item.
    const std::vector<Marker> all = allMarkers();
    // The full list contains the landscape places themselves, so each is skipped by name when it
    // comes up against itself.
    for (const Marker& l : numbered("landscape"))
        for (const Marker& other : all)
            if (other.name != l.name) {
                EXPECT_GE(glm::distance(l.position, other.position), 1.5f) << l.name << " " << other.name;
            }
}

TEST_P(MapContent, OnlyLinesThatLeaveTheIslandMeetItsEdge) {
    std::vector<const engine::Collider*> colliders;
    collectColliders(*collider_, colliders);
    // Without this, an empty prefab would pass the loop below unnoticed.
    EXPECT_FALSE(colliders.empty());
    for (const engine::Collider* c : colliders) {
        EXPECT_EQ(c->node().layer(), engine::Layers::nameToLayer("cc")) << c->node().name();
        EXPECT_FALSE(c->isTrigger());
    }

    const std::vector<Marker> markers = allMarkers();
    for (const Marker& m : markers) {
        // The way out to sea points from the origin through the marker. One within 0.1 of the
        // origin has no dependable direction, and a zero vector cannot be normalised, so it takes
        // +x.
        const glm::vec2 d = glm::length(flat(m.position)) > 0.1f ? glm::normalize(flat(m.position)) : glm::vec2(1, 0);
        // A marker at (3, 0, 4) has the direction (0.6, 0.8) and gets a sea point at (21, 0, 28).
        const glm::vec3 sea = m.position + 30.0f * glm::vec3(d.x, 0, d.y);
        EXPECT_TRUE(castHitsEdge(sea, m.position)) << m.name;
        // Casting outward as well matters because a face can be met from one side and missed from
        // the other.
        EXPECT_TRUE(castHitsEdge(m.position, sea)) << m.name;
    }
    for (std::size_t i = 0; i < markers.size(); ++i)
        for (std::size_t k = i + 1; k < markers.size(); ++k) {
            const Marker &a = markers[i], &b = markers[k];
            const Path path = pathBetween(outline_, flat(a.position), flat(b.position));
            // So near a corner, a tiny difference between outline and collider could decide the
            // cast either way, so neither answer is demanded.
            if (path == Path::Grazes) continue;
            EXPECT_EQ(castHitsEdge(a.position, b.position), path == Path::LeavesIt) << a.name << " to " << b.name;
        }
}

// Range leaves out its end, so the maps are 1 to 11.
INSTANTIATE_TEST_SUITE_P(Islands, MapContent, ::testing::Range(1, 12),
                         [](const auto& test) { return "map" + std::to_string(test.param); });

class ObstacleContent : public EngineFixture {
protected:
    // A prefab that fails to load is reported here but still returned as null, so the caller must
    // check before using it.
    engine::Node* place(const std::string& name, glm::vec3 at) {
        engine::LogCapture log;
        if (!land_) land_ = &root("LandLayer");
        engine::Node* n = engine().assets().instantiate("art/Prefabs/" + name, land_);
        EXPECT_TRUE(n) << name;
        EXPECT_TRUE(log.lines().empty()) << name << ": " << log.lines().front().text;
        if (n) n->setLocalPosition(at);
        return n;
    }

    engine::Node* land_ = nullptr;
};

// The tags the cars and the clean-up react to; a tree must carry none of them.
const std::set<std::string> kGameTags = {"playertag", "rock",     "rock_collider", "ice",      "fog",
                                         "door",      "watertag", "chiken",        "oilbucket"};

TEST_F(ObstacleContent, RocksBlockCarsAndSightAndTheirCollidersMeetTheBotsCasts) {
    engine::PhysicsWorld& physics = engine().physics();
    for (int k = 1; k <= 3; ++k) {
        const std::string rock = "Rock_" + std::to_string(k);
        // The rocks stand at z 4, 8 and 12, far enough apart that a cast along x at one rock's z
        // is about that rock alone.
        const glm::vec3 at(0.0f, 0.0f, 4.0f * static_cast<float>(k));
        engine::Node* r = place(rock, at);
        engine::Node* c = place(rock + "_collider", at);
        ASSERT_TRUE(r && c);
        EXPECT_EQ(r->tag(), "rock");
        EXPECT_EQ(r->layer(), engine::Layers::kDefault);
        const auto* body = r->getComponent<engine::RigidBody>();
        ASSERT_TRUE(body) << rock;
        EXPECT_TRUE(body->isKinematic());
        EXPECT_FALSE(body->useGravity());
        // A rock may be solid through either kind of collider, so the mesh is tried when there is
        // no capsule.
        const engine::Collider* solid = r->getComponent<engine::CapsuleCollider>();
        if (!solid) solid = r->getComponent<engine::MeshCollider>();
        ASSERT_TRUE(solid) << rock;
        EXPECT_FALSE(solid->isTrigger());

        EXPECT_EQ(c->tag(), "rock_collider");
        EXPECT_EQ(c->layer(), engine::Layers::nameToLayer("rock_c"));
        EXPECT_EQ(c->getComponentInChildren<engine::MeshRenderer>(), nullptr);
        const auto* trigger = c->getComponent<engine::Collider>();
        ASSERT_TRUE(trigger) << rock;
        EXPECT_TRUE(trigger->isTrigger());
    }
    frames(1);
    for (int k = 1; k <= 3; ++k) {
        const float z = 4.0f * static_cast<float>(k);
        // A wandering bot casts at its own height, the ground's.
        const auto hit = physics.lineCastHit({-3, 0, z}, {3, 0, z}, engine::Layers::mask("rock_c"));
        ASSERT_TRUE(hit) << k;
        EXPECT_EQ(hit->collider->node().tag(), "rock_collider");
        EXPECT_FALSE(physics.lineCast({-3, 0, z + 1.6f}, {3, 0, z + 1.6f}, engine::Layers::mask("rock_c"))) << k;
    }
    // A chasing bot's default cast does not see through a rock, with or without its collider.
    for (engine::Node* n : land_->children())
        if (n->compareTag("rock_collider")) n->setActive(false);
    // With the triggers switched off, only the rock's own solid collider is left to stop these
    // casts.
    for (int k = 1; k <= 3; ++k) {
        const float z = 4.0f * static_cast<float>(k);
        const auto seen = physics.lineCastHit({-3, 0.5f, z}, {3, 0.5f, z}, physics.defaultLineCastMask());
        ASSERT_TRUE(seen) << k;
        EXPECT_EQ(seen->collider->node().tag(), "rock");
    }
}

TEST_F(ObstacleContent, CarsAndTheGroundAreSkippedByDefaultCasts) {
    engine::LogCapture log;
    auto car = engine().assets().build("art/Prefabs/car1");
    ASSERT_TRUE(car);
    const auto* sphere = car->getComponent<engine::SphereCollider>();
    ASSERT_TRUE(sphere);
    const int mask = engine().physics().defaultLineCastMask();
    // A layer's number is its bit in the mask, so the shift brings the car's bit to the lowest
    // place. The ground below is already a mask and is combined directly.
    EXPECT_EQ((mask >> sphere->node().layer()) & 1, 0);
    EXPECT_EQ(mask & engine::Layers::mask("ground"), 0);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(ObstacleContent, TreesStandStillUntilTheCleanUpDropsEveryObstacleThroughTheIsland) {
    const std::vector<std::string> names = {"Rock_1", "Rock_2", "Rock_3", "Tree_1", "Tree_2"};
    {
        engine::LogCapture log;
        // The island has to be there, or the fall at the end would not show that obstacles pass
        // through it.
        engine::Node* map = engine().assets().instantiate("art/Prefabs/map1", &root("MapAndPlayerLayer"));
        ASSERT_TRUE(map && log.lines().empty());
    }
    std::vector<engine::Node*> obstacles;
    for (std::size_t i = 0; i < names.size(); ++i)
        obstacles.push_back(place(names[i], {2.0f * static_cast<float>(i) - 4.0f, 0, 0}));
    // The trees begin at index 3, so this loop depends on the order of names.
    for (std::size_t i = 3; i < names.size(); ++i) {
        engine::Node& tree = *obstacles[i];
        EXPECT_EQ(kGameTags.count(tree.tag()), 0u) << tree.tag();
        const auto* body = tree.getComponent<engine::RigidBody>();
        ASSERT_TRUE(body) << names[i];
        EXPECT_TRUE(body->isKinematic());
        EXPECT_FALSE(body->useGravity());
        const auto* capsule = tree.getComponent<engine::CapsuleCollider>();
        ASSERT_TRUE(capsule) << names[i];
        EXPECT_FALSE(capsule->isTrigger());
    }
    // Nothing may sink while the bodies are kinematic and without gravity; this is the state the
    // later fall is compared with.
    frames(50);
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_FLOAT_EQ(obstacles[i]->position().y, 0.0f) << names[i];

    for (engine::Node* n : obstacles) {
        auto* body = n->getComponent<engine::RigidBody>();
        // Gravity moves a body only once it is no longer kinematic, and solid colliders would come
        // to rest on the ground, so the colliders become triggers too.
        body->setUseGravity(true);
        body->setIsKinematic(false);
        if (auto* mesh = n->getComponent<engine::MeshCollider>()) mesh->setIsTrigger(true);
        if (auto* capsule = n->getComponent<engine::CapsuleCollider>()) capsule->setIsTrigger(true);
    }
    frames(100);
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_LT(obstacles[i]->position().y, -4.0f) << names[i];
}

}  // namespace
