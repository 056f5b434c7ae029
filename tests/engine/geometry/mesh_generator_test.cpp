/*
 * Generates meshes by name from JSON parameters and checks them by geometry instead of by stored
 * vertices: enclosed volume, extents, area and winding. Closed shapes run through one
 * parameterised test, whose helpers walk the index list three at a time. The remaining tests cover
 * the polygon clipping behind the island shape, the defaults, and the input that must yield an
 * empty result.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "engine/geometry/MeshData.h"
#include "support/CaseNames.h"

namespace {

using nlohmann::json;

// Volume enclosed by a closed mesh (divergence theorem): positive only when every triangle
// winds counter-clockwise seen from outside.
double signedVolume(const engine::MeshData& m) {
    // Each triangle forms a tetrahedron with the origin, of signed volume a · (b × c) / 6. The
    // parts outside the mesh cancel in the sum, so the mesh may lie anywhere, but a hole in it
    // would make the result meaningless.
    double v = 0.0;
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
        const glm::dvec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]],
                         c = m.positions[m.indices[i + 2]];
        v += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return v;
}

// Triangles whose winding disagrees with the normals stored at their corners.
int trianglesFacingAgainstNormals(const engine::MeshData& m) {
    int bad = 0;
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
        const auto ia = m.indices[i], ib = m.indices[i + 1], ic = m.indices[i + 2];
        const glm::vec3 face = glm::cross(m.positions[ib] - m.positions[ia], m.positions[ic] - m.positions[ia]);
        // A triangle of almost no area has no usable direction, so it is not judged.
        if (glm::length(face) < 1e-9f) continue;
        // Only the sign matters, so the sum of the corner normals need not be scaled: a positive
        // value means that the face is turned less than 90 degrees from their mean.
        if (glm::dot(face, m.normals[ia] + m.normals[ib] + m.normals[ic]) <= 0.0f) ++bad;
    }
    return bad;
}

struct ClosedMeshCase {
    const char* name;
    const char* params;
    double volume;
    double tolerance;  // relative; curved shapes are approximated by their segments
};

class ClosedMesh : public ::testing::TestWithParam<ClosedMeshCase> {};

TEST_P(ClosedMesh, EnclosesItsVolumeWithOutwardWinding) {
    const ClosedMeshCase& c = GetParam();
    const auto mesh = engine::generateMesh(c.name, json::parse(c.params));
    ASSERT_TRUE(mesh.has_value());
    // These checks come before the helpers, which read three indices per step and look up
    // positions without a bounds check.
    ASSERT_EQ(mesh->indices.size() % 3, 0u);
    EXPECT_EQ(mesh->normals.size(), mesh->positions.size());
    EXPECT_EQ(mesh->uvs.size(), mesh->positions.size());
    for (auto i : mesh->indices) ASSERT_LT(i, mesh->positions.size());
    // The tolerance is scaled by the volume: the sphere of about 33.5 with 0.02 may be off by
    // about 0.67.
    EXPECT_NEAR(signedVolume(*mesh), c.volume, c.volume * c.tolerance);
    EXPECT_EQ(trianglesFacingAgainstNormals(*mesh), 0);
}

constexpr double kPi = 3.14159265358979;

// The volumes are worked out by hand. For the rounded box of size 2 and radius 0.5, the core gives
// 1, six face slabs 6 x 0.5 = 3, twelve quarter-round edges three full cylinders of length 1,
// about 2.36, and eight corners one ball, about 0.52: 6.88 in all. The frustum has 28 / 3, about
// 9.33, for both directions of the outline. The wall's radius is its inner one, so its ring lies
// between 10 and 11.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ClosedMesh,
    ::testing::Values(
        ClosedMeshCase{"box", R"({"size": [2, 3, 4]})", 24.0, 1e-5},
        ClosedMeshCase{"sphere", R"({"radius": 2, "segments": 48, "rings": 24})", 4.0 / 3.0 * kPi * 8.0, 0.02},
        ClosedMeshCase{"cylinder", R"({"radius": 1, "height": 2, "segments": 64})", kPi * 2.0, 0.01},
        ClosedMeshCase{"cone", R"({"radius": 1, "height": 3, "segments": 64})", kPi, 0.01},
        // Rounded box: the inner box (1 x 1 x 1) grown by a ball of radius 0.5.
        ClosedMeshCase{"carBody", R"({"size": [2, 2, 2], "radius": 0.5, "segments": 8})",
                       1.0 + 2.0 * 0.5 * 3.0 + kPi * 0.25 * 3.0 + 4.0 / 3.0 * kPi * 0.125, 0.01},
        // A square outline 4 x 4, 1 high, bottom at half size: a frustum of volume h/3 (A + a + sqrt(Aa)).
        ClosedMeshCase{"island",
                       R"({"outline": [[-2, -2], [2, -2], [2, 2], [-2, 2]], "height": 1, "bottomScale": 0.5})",
                       (16.0 + 4.0 + 8.0) / 3.0, 1e-4},
        ClosedMeshCase{"island",
                       R"({"outline": [[-2, -2], [-2, 2], [2, 2], [2, -2]], "height": 1, "bottomScale": 0.5})",
                       (16.0 + 4.0 + 8.0) / 3.0, 1e-4},
        ClosedMeshCase{"ringWall", R"({"radius": 10, "thickness": 1, "height": 2, "segments": 96})",
                       kPi*(121.0 - 100.0) * 2.0, 0.01}),
    // Two islands, wound both ways: the mesh's name and the case's place.
    [](const auto& shape) { return caseName(shape.param.name) + std::to_string(shape.index); });

TEST(MeshGenerator, CarBodyStaysInsideItsSize) {
    // The rounding must be taken out of the given size, not added to it: with the radius added, x
    // would span 1.4 instead of 1.0.
    const auto mesh = engine::generateMesh("carBody", json{{"size", {1.0, 0.6, 1.6}}, {"radius", 0.2}});
    ASSERT_TRUE(mesh.has_value());
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const glm::vec3& p : mesh->positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    EXPECT_NEAR(hi.x - lo.x, 1.0f, 1e-4f);
    EXPECT_NEAR(hi.y - lo.y, 0.6f, 1e-4f);
    EXPECT_NEAR(hi.z - lo.z, 1.6f, 1e-4f);
}

TEST(MeshGenerator, IslandTopLiesAtGroundLevelAndFacesUp) {
    // An L-shaped (concave) outline: the ear clipping must not cover the notch.
    const json params = {{"outline", {{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}}}, {"height", 1.5}};
    const auto mesh = engine::generateMesh("island", params);
    ASSERT_TRUE(mesh.has_value());
    double topArea = 0.0;
    float lowest = 0.0f;
    for (std::size_t i = 0; i < mesh->indices.size(); i += 3) {
        const glm::vec3 a = mesh->positions[mesh->indices[i]], b = mesh->positions[mesh->indices[i + 1]],
                        c = mesh->positions[mesh->indices[i + 2]];
        lowest = std::min({lowest, a.y, b.y, c.y});
        const glm::vec3 face = glm::cross(b - a, c - a);
        // The exact comparison picks out the top, since a side triangle has a corner at the lower
        // level.
        if (a.y == 0.0f && b.y == 0.0f && c.y == 0.0f) {
            EXPECT_GT(face.y, 0.0f);
            topArea += 0.5 * glm::length(face);
        }
    }
    // The L is a 4 x 2 bar plus a 2 x 2 block: 8 + 4 = 12. A triangle across the notch or an
    // overlap would raise the sum.
    EXPECT_NEAR(topArea, 12.0, 1e-4);
    EXPECT_FLOAT_EQ(lowest, -1.5f);
}

TEST(MeshGenerator, TriangulatesConcavePolygonsIntoTheirArea) {
    const std::vector<glm::vec2> arrow = {{0, 0}, {2, 1}, {4, 0}, {2, 4}};
    const auto tris = engine::triangulatePolygon(arrow);
    // A simple polygon of n corners splits into n - 2 triangles: 4 corners give 2 triangles, so 6
    // indices.
    ASSERT_EQ(tris.size(), 6u);
    double area = 0.0;
    for (std::size_t i = 0; i < tris.size(); i += 3) {
        const glm::vec2 a = arrow[tris[i]], b = arrow[tris[i + 1]], c = arrow[tris[i + 2]];
        // Twice the signed area of the triangle, positive when it winds counter-clockwise. Half
        // the sum must match the arrow's area of 6, with the dent at (2, 1) left out.
        const float cross = (b - a).x * (c - a).y - (b - a).y * (c - a).x;
        EXPECT_GT(cross, 0.0f);
        area += 0.5 * cross;
    }
    EXPECT_NEAR(area, 6.0, 1e-5);
}

TEST(MeshGenerator, RefusesUnknownNamesAndBadParameters) {
    const std::pair<const char*, const char*> cases[] = {
        {"teapot", "{}"},
        {"box", R"({"size": [1, 2]})"},
        {"box", R"({"size": [1, -2, 1]})"},
        {"sphere", R"({"radius": "big"})"},
        {"sphere", R"({"segments": 2})"},
        {"cylinder", R"({"height": 0})"},
        {"island", "{}"},
        {"island", R"({"outline": [[0, 0], [1, 0]]})"},
        {"island", R"({"outline": [[0, 0], [1, 1], [1, 0], [0, 1]]})"},  // crosses itself
        {"ringWall", R"({"outline": [[0, 0], [0, 0], [1, 0]]})"},
        {"box", "[1, 2, 3]"},
        // Counts and sizes are checked before they are narrowed: these would wrap to 3 and to inf.
        {"sphere", R"({"segments": 4294967299})"},
        {"cylinder", R"({"segments": 18446744073709551615})"},
        {"sphere", R"({"segments": 3.5})"},
        {"sphere", R"({"radius": 1e39})"},
        {"box", R"({"size": [1, 1e39, 1]})"},
        {"island", R"({"outline": [[0, 0], [1e39, 0], [0, 1]]})"},
    };
    // json::parse throws on malformed text, so the parameters are all valid JSON and the refusal
    // has to come from generateMesh.
    for (const auto& [name, params] : cases)
        EXPECT_FALSE(engine::generateMesh(name, json::parse(params)).has_value()) << name << " " << params;
}

TEST(MeshGenerator, RefusesOutlinesWithMorePointsThanItCanClipInTime) {
    auto circleOf = [](int points) {
        json outline = json::array();
        for (int i = 0; i < points; ++i) {
            const double a = 6.283185307179586 * i / points;
            outline.push_back({10 * std::cos(a), 10 * std::sin(a)});
        }
        return json{{"outline", outline}};
    };
    // Both outlines are convex and free of repeated points, so the count alone decides: 1024 is
    // the last one accepted.
    EXPECT_TRUE(engine::generateMesh("island", circleOf(1024)).has_value());
    EXPECT_FALSE(engine::generateMesh("island", circleOf(1025)).has_value());
}

TEST(MeshGenerator, DefaultsWhenParametersAreLeftOut) {
    // The island is not in this list because it has no default outline: with "{}" it is refused
    // above.
    for (const char* name : {"box", "plane", "sphere", "cylinder", "cone", "carBody", "ringWall"})
        EXPECT_TRUE(engine::generateMesh(name, json::object()).has_value()) << name;
}

}  // namespace
