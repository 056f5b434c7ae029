/*
 * Turns a mesh name and a JSON object of parameters into vertices and triangle indices.
 * generateMesh reads the parameters first and gives up on a bad one, so the builders work on
 * checked numbers and hold few checks of their own. The builders add vertices through one helper
 * and refer to them by the indices it returns. Polygon shapes are first turned counter-clockwise
 * in (x, z), because the walls and the outward offset take their outside from that winding.
 * Nothing is kept between calls.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "engine/geometry/MeshData.h"

namespace engine {

namespace {

using nlohmann::json;

constexpr float kPi = 3.14159265358979f;
// Bounds the work and memory one mesh can ask for: a sphere with 256 segments and 256 rings has
// 257 * 257 = 66049 vertices, a car body with 256 steps 6 * 514 * 514 = 1585176.
constexpr int kMaxSegments = 256;
// Ear clipping takes time of the cube of the points; our islands have about a hundred.
constexpr std::size_t kMaxOutlinePoints = 1024;

// A number that fits a float: 1e39 is no size.
std::optional<float> finite(const json& j) {
    if (!j.is_number()) return std::nullopt;
    const double d = j.get<double>();
    // NaN passes the comparison with the largest float, since comparisons with NaN are false, so
    // isfinite is needed as well.
    if (!std::isfinite(d) || std::abs(d) > static_cast<double>(std::numeric_limits<float>::max())) return std::nullopt;
    return static_cast<float>(d);
}

// Parameter readers: an absent key gives the default, a present key of the wrong kind or out of
// range fails the whole mesh (nullopt).
std::optional<float> positive(const json& p, const char* key, float fallback) {
    // contains comes before p[key] because reading an absent key of a const json object is
    // undefined. Null parameters are no object and give the default too.
    if (!p.is_object() || !p.contains(key)) return fallback;
    const std::optional<float> v = finite(p[key]);
    // Tested after narrowing, so a number such as 1e-60, which becomes 0 as a float, is refused
    // like 0 itself.
    if (!v || !(*v > 0.0f)) return std::nullopt;
    return v;
}

// Reads a count as a JSON integer: 24 is accepted, 24.0 and "24" fail the mesh. The caller gives
// the minimum: 3 around a circle, 2 rings for a sphere, 1 step for a rounded edge.
std::optional<int> segments(const json& p, const char* key, int fallback, int minimum) {
    if (!p.is_object() || !p.contains(key)) return fallback;
    // Compared before narrowing: 2^32 + 3 is not 3.
    if (!p[key].is_number_integer() || (p[key].is_number_unsigned() && p[key].get<std::uint64_t>() > kMaxSegments))
        return std::nullopt;
    const std::int64_t v = p[key].get<std::int64_t>();
    // Negative numbers pass the test above and are refused here, as the callers' minimums are 1 or
    // more.
    if (v < minimum || v > kMaxSegments) return std::nullopt;
    return static_cast<int>(v);
}

template <int N>
std::optional<glm::vec<N, float>> size(const json& p, glm::vec<N, float> fallback) {
    if (!p.is_object() || !p.contains("size")) return fallback;
    const json& s = p["size"];
    // The count must match exactly: a box given [1, 2] fails rather than taking a default for z.
    if (!s.is_array() || s.size() != N) return std::nullopt;
    glm::vec<N, float> out;
    for (int i = 0; i < N; ++i) {
        const std::optional<float> e = finite(s[static_cast<std::size_t>(i)]);
        if (!e || !(*e > 0.0f)) return std::nullopt;
        out[i] = *e;
    }
    return out;
}

// The z part of the 3D cross product: positive when b lies counter-clockwise of a, zero when they
// are parallel. Winding, crossing and inside tests rest on its sign.
float cross2(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

// Tells whether a-b and c-d cross at a point inside both: c and d must lie on opposite sides of
// a-b, and a and b on opposite sides of c-d. A zero means that an end lies on the other line; that
// does not count as crossing, and neither do edges that overlap on one line.
bool segmentsCross(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d) {
    const float d1 = cross2(b - a, c - a), d2 = cross2(b - a, d - a);
    const float d3 = cross2(d - c, a - c), d4 = cross2(d - c, b - c);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0;
}

// No two edges that are not neighbours cross each other.
bool isSimple(const std::vector<glm::vec2>& poly) {
    const std::size_t n = poly.size();
    // j starts two past i because neighbouring edges share a corner. With four points the pairs
    // are 0-2 and 1-3.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 2; j < n; ++j) {
            // The last edge ends where the first begins, so these two are neighbours as well.
            if (i == 0 && j == n - 1) continue;
            if (segmentsCross(poly[i], poly[(i + 1) % n], poly[j], poly[(j + 1) % n])) return false;
        }
    return true;
}

// A polygon as [[x, z], ...]; at least three points, all finite.
std::optional<std::vector<glm::vec2>> outline(const json& p) {
    if (!p.is_object() || !p.contains("outline") || !p["outline"].is_array()) return std::nullopt;
    // Checked before the points are read and before isSimple, whose time grows with the square of
    // the count.
    if (p["outline"].size() > kMaxOutlinePoints) return std::nullopt;
    std::vector<glm::vec2> points;
    for (const json& e : p["outline"]) {
        if (!e.is_array() || e.size() != 2) return std::nullopt;
        const std::optional<float> x = finite(e[0]), z = finite(e[1]);
        if (!x || !z) return std::nullopt;
        points.emplace_back(*x, *z);
    }
    // Neighbouring points that coincide are not refused here; walls skips the empty edge between
    // them, and ringWall refuses the outline.
    if (points.size() < 3 || !isSimple(points)) return std::nullopt;
    return points;
}

// Shoelace sum over the edges, with the last point joined to the first. Positive for a
// counter-clockwise polygon, negative for a clockwise one: the square (0,0), (1,0), (1,1), (0,1)
// gives (0 + 1 + 1 + 0) / 2 = 1.
float signedArea(const std::vector<glm::vec2>& poly) {
    float area = 0.0f;
    for (std::size_t i = 0; i < poly.size(); ++i) area += cross2(poly[i], poly[(i + 1) % poly.size()]);
    return area * 0.5f;
}

// Adds one vertex and returns its index. The three arrays grow together here, which
// MeshData::interleaved relies on when it reads normals and uvs at the index of a position.
std::uint32_t vertex(MeshData& m, glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(uv);
    return static_cast<std::uint32_t>(m.positions.size() - 1);
}

// The corners go in as given, so the caller must pass them counter-clockwise seen from outside.
void triangle(MeshData& m, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    m.indices.insert(m.indices.end(), {a, b, c});
}

// Two triangles a-b-c, a-c-d for a quad whose corners run counter-clockwise seen from outside.
void quad(MeshData& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    triangle(m, a, b, c);
    triangle(m, a, c, d);
}

// A box centred on the origin, four vertices per face so that each face has its own normal.
MeshData box(glm::vec3 s) {
    MeshData m;
    const glm::vec3 h = s * 0.5f;
    const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const glm::vec3& n : normals) {
        // Two axes across the face, chosen so that u x v = n.
        const glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) * n.y : glm::vec3(-n.z, 0, n.x);
        // For n = (1, 0, 0), u is (0, 0, 1) and v is (0, -1, 0). Corners taken counter-clockwise
        // in (u, v) are then counter-clockwise seen from outside, as quad needs them.
        const glm::vec3 v = glm::cross(n, u);
        const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        std::uint32_t ids[4];
        // n, u and v lie along the axes with length 1, so n + u * x + v * y is a corner of the
        // cube from -1 to 1, and multiplying by h stretches it to the box. The uv is the same
        // corner moved from -1..1 to 0..1.
        for (int i = 0; i < 4; ++i)
            ids[i] = vertex(m, (n + u * corners[i].x + v * corners[i].y) * h, n, (corners[i] + 1.0f) * 0.5f);
        quad(m, ids[0], ids[1], ids[2], ids[3]);
    }
    return m;
}

// The corners run counter-clockwise seen from above. v = 0 lies on the +z edge and v = 1 on the -z
// edge.
MeshData plane(glm::vec2 s) {
    MeshData m;
    const glm::vec2 h = s * 0.5f;
    const glm::vec3 up(0, 1, 0);
    const auto a = vertex(m, {-h.x, 0, h.y}, up, {0, 0});
    const auto b = vertex(m, {h.x, 0, h.y}, up, {1, 0});
    const auto c = vertex(m, {h.x, 0, -h.y}, up, {1, 1});
    const auto d = vertex(m, {-h.x, 0, -h.y}, up, {0, 1});
    quad(m, a, b, c, d);
    return m;
}

// Rows of vertices from the north pole (r = 0, y = radius) to the south pole. A row has around + 1
// vertices, the last at the place of the first but with u = 1, so that the texture does not run
// backwards across the seam. The defaults of 24 and 12 give 25 * 13 = 325 vertices.
MeshData sphere(float radius, int around, int rings) {
    MeshData m;
    for (int r = 0; r <= rings; ++r) {
        const float v = static_cast<float>(r) / static_cast<float>(rings);
        const float polar = v * kPi;
        for (int s = 0; s <= around; ++s) {
            const float u = static_cast<float>(s) / static_cast<float>(around);
            const float azimuth = u * 2.0f * kPi;
            // z takes minus the sine so that a rising azimuth runs counter-clockwise seen from
            // above; the order of the triangle corners below counts on this.
            const glm::vec3 n(std::sin(polar) * std::cos(azimuth), std::cos(polar),
                              -std::sin(polar) * std::sin(azimuth));
            vertex(m, n * radius, n, {u, 1.0f - v});
        }
    }
    const auto row = static_cast<std::uint32_t>(around + 1);
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < around; ++s) {
            // a is in the upper row and b straight below it; a + 1 and b + 1 are in the next
            // column.
            const auto a = static_cast<std::uint32_t>(r) * row + static_cast<std::uint32_t>(s);
            const auto b = a + row;
            // Degenerate triangles at the poles are dropped.
            if (r != 0) triangle(m, a, b, a + 1);
            if (r != rings - 1) triangle(m, a + 1, b, b + 1);
        }
    }
    return m;
}

// A disc cap in the plane y = at, facing up or down.
void cap(MeshData& m, float radius, float at, int around, bool up) {
    const glm::vec3 n(0, up ? 1.0f : -1.0f, 0);
    // The cap has vertices of its own, also on the rim: the side's normals there point another
    // way.
    const auto centre = vertex(m, {0, at, 0}, n, {0.5f, 0.5f});
    const auto first = static_cast<std::uint32_t>(m.positions.size());
    for (int s = 0; s <= around; ++s) {
        const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(around);
        const glm::vec2 c(std::cos(a), -std::sin(a));
        vertex(m, {c.x * radius, at, c.y * radius}, n, c * 0.5f + 0.5f);
    }
    for (int s = 0; s < around; ++s) {
        const auto i = first + static_cast<std::uint32_t>(s);
        // The rim runs counter-clockwise seen from above, so a cap facing down swaps the last two
        // corners.
        up ? triangle(m, centre, i, i + 1) : triangle(m, centre, i + 1, i);
    }
}

// The side of a cylinder or cone: radius r0 at y0 to radius r1 at y1, with smooth normals.
void side(MeshData& m, float r0, float y0, float r1, float y1, int around) {
    // How far the normal rises for one unit outward: 0 for a cylinder, about 0.5 for a cone of
    // radius 0.5 and height 1. y1 must lie above y0.
    const float slope = (r0 - r1) / (y1 - y0);
    const auto first = static_cast<std::uint32_t>(m.positions.size());
    for (int s = 0; s <= around; ++s) {
        const float u = static_cast<float>(s) / static_cast<float>(around);
        const float a = 2.0f * kPi * u;
        const glm::vec3 dir(std::cos(a), 0, -std::sin(a));
        const glm::vec3 n = glm::normalize(dir + glm::vec3(0, slope, 0));
        // Vertices go in pairs, bottom then top, so column s begins at first + 2 * s and the next
        // column two further on.
        vertex(m, dir * r0 + glm::vec3(0, y0, 0), n, {u, 0});
        vertex(m, dir * r1 + glm::vec3(0, y1, 0), n, {u, 1});
    }
    for (int s = 0; s < around; ++s) {
        const auto i = first + static_cast<std::uint32_t>(2 * s);
        quad(m, i, i + 2, i + 3, i + 1);
    }
}

MeshData cylinder(float radius, float height, int around) {
    MeshData m;
    side(m, radius, -height * 0.5f, radius, height * 0.5f, around);
    cap(m, radius, height * 0.5f, around, true);
    cap(m, radius, -height * 0.5f, around, false);
    return m;
}

MeshData cone(float radius, float height, int around) {
    MeshData m;
    // A tiny top radius keeps the tip's normals pointing sideways instead of collapsing.
    side(m, radius, -height * 0.5f, radius * 1e-4f, height * 0.5f, around);
    cap(m, radius, -height * 0.5f, around, false);
    return m;
}

// A box whose edges and corners are rounded by `radius`: each face is a grid whose points are
// pulled onto the surface of the box shrunk by the radius and then inflated again.
MeshData carBody(glm::vec3 s, float radius, int steps) {
    MeshData m;
    const glm::vec3 h = s * 0.5f;
    // A radius larger than half the smallest side would turn inner negative and make the limits of
    // the clamp cross. The default size 1 x 0.5 x 1.4 allows up to 0.25.
    radius = std::min({radius, h.x, h.y, h.z});
    const glm::vec3 inner = h - glm::vec3(radius);
    const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const int n = steps * 2 + 1;  // grid cells across a face: rounded band, flat middle, band
    for (const glm::vec3& fn : normals) {
        const glm::vec3 u = std::abs(fn.y) > 0.5f ? glm::vec3(1, 0, 0) * fn.y : glm::vec3(-fn.z, 0, fn.x);
        const glm::vec3 v = glm::cross(fn, u);
        const float hu = glm::dot(glm::abs(u), h), hv = glm::dot(glm::abs(v), h);
        const float hn = glm::dot(glm::abs(fn), h);
        const float iu = glm::dot(glm::abs(u), inner), iv = glm::dot(glm::abs(v), inner);
        // Grid lines: the rounded band is split into `steps`, the flat middle is one cell.
        std::vector<float> lu, lv;
        for (int i = 0; i <= n; ++i) {
            // Position of grid line i between -half and half. With half 0.5, innerHalf 0.35 and 3
            // steps the lines are -0.5, -0.45, -0.4, -0.35, 0.35, 0.4, 0.45, 0.5. The second half
            // is measured back from the far edge, so the two bands mirror each other.
            auto line = [&](float half, float innerHalf) {
                if (i <= steps) return -half + (half - innerHalf) * static_cast<float>(i) / static_cast<float>(steps);
                const int j = n - i;
                return half - (half - innerHalf) * static_cast<float>(j) / static_cast<float>(steps);
            };
            lu.push_back(line(hu, iu));
            lv.push_back(line(hv, iv));
        }
        const auto first = static_cast<std::uint32_t>(m.positions.size());
        for (int j = 0; j <= n; ++j) {
            for (int i = 0; i <= n; ++i) {
                const glm::vec3 p = fn * hn + u * lu[static_cast<std::size_t>(i)] + v * lv[static_cast<std::size_t>(j)];
                // c is the nearest point of the inner box and d leads from it to the grid point.
                // Over the flat middle d runs along fn and the surface stays flat; in the bands it
                // leans, which rounds edges and corners. A grid point on the border of two faces
                // is the same point of the box in both, so they meet with matching normals.
                const glm::vec3 c = glm::clamp(p, -inner, inner);
                const glm::vec3 d = p - c;
                // d is at least about as long as the radius, so the face normal serves for radii
                // near 1e-6 or less, where normalizing would divide by almost nothing.
                const glm::vec3 normal = glm::length(d) > 1e-6f ? glm::normalize(d) : fn;
                const glm::vec2 uv((lu[static_cast<std::size_t>(i)] / hu + 1.0f) * 0.5f,
                                   (lv[static_cast<std::size_t>(j)] / hv + 1.0f) * 0.5f);
                vertex(m, c + normal * radius, normal, uv);
            }
        }
        const auto row = static_cast<std::uint32_t>(n + 1);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const auto a = first + static_cast<std::uint32_t>(j) * row + static_cast<std::uint32_t>(i);
                quad(m, a, a + 1, a + row + 1, a + row);
            }
    }
    return m;
}

// Outline points (x, z) to a polygon that winds counter-clockwise in that plane.
std::vector<glm::vec2> counterClockwise(std::vector<glm::vec2> points) {
    // Reversing the order changes the winding, not the shape.
    if (signedArea(points) < 0.0f) std::reverse(points.begin(), points.end());
    return points;
}

// A face in the plane y = at over the polygon (x, z), facing up or down. In (x, z) a
// counter-clockwise triangle has its normal along -y, hence the swaps.
bool polygonFace(MeshData& m, const std::vector<glm::vec2>& poly, float at, bool up, float uvScale) {
    const std::vector<std::uint32_t> tris = triangulatePolygon(poly);
    // Tested before the first vertex goes in, so a polygon that cannot be triangulated leaves the
    // mesh as it was.
    if (tris.empty()) return false;
    const glm::vec3 n(0, up ? 1.0f : -1.0f, 0);
    const auto first = static_cast<std::uint32_t>(m.positions.size());
    // The uv comes from the place, not from the polygon's extent, so a texture keeps its scale on
    // outlines of different sizes: with uvScale 4, x = 8 gives u = 2.
    for (const glm::vec2& p : poly) vertex(m, {p.x, at, p.y}, n, p / uvScale);
    for (std::size_t i = 0; i < tris.size(); i += 3) {
        const auto a = first + tris[i], b = first + tris[i + 1], c = first + tris[i + 2];
        up ? triangle(m, a, c, b) : triangle(m, a, b, c);
    }
    return true;
}

// Flat-shaded walls between two copies of a polygon (x, z): `top` at y0, `bottom` at y1 < y0.
void walls(MeshData& m, const std::vector<glm::vec2>& top, float y0, const std::vector<glm::vec2>& bottom, float y1,
           bool outward) {
    // Distance walked along the top edges, used as u so that the texture runs on from one wall to
    // the next.
    float along = 0.0f;
    for (std::size_t i = 0; i < top.size(); ++i) {
        const std::size_t k = (i + 1) % top.size();
        const glm::vec3 a(top[i].x, y0, top[i].y), b(top[k].x, y0, top[k].y);
        const glm::vec3 c(bottom[k].x, y1, bottom[k].y), d(bottom[i].x, y1, bottom[i].y);
        // Points outward for a counter-clockwise polygon: for the edge from (0, 0) to (1, 0) in
        // (x, z), with the inside at +z, it points to -z.
        glm::vec3 n = glm::cross(c - b, a - b);
        // An edge of no length has no normal; normalizing it would put NaN in the mesh.
        if (glm::length(n) < 1e-9f) continue;
        n = glm::normalize(n) * (outward ? 1.0f : -1.0f);
        const float len = glm::length(b - a);
        const auto ia = vertex(m, a, n, {along, 1}), ib = vertex(m, b, n, {along + len, 1});
        const auto ic = vertex(m, c, n, {along + len, 0}), id = vertex(m, d, n, {along, 0});
        outward ? quad(m, ia, ib, ic, id) : quad(m, ia, id, ic, ib);
        along += len;
    }
}

// Scales about the average of the points, which shifts towards the side where they crowd. A
// positive factor keeps the winding, and order and count stay as they were, so walls can pair
// point i of both polygons.
std::vector<glm::vec2> scaled(const std::vector<glm::vec2>& poly, float factor) {
    glm::vec2 centre(0.0f);
    for (const glm::vec2& p : poly) centre += p;
    centre /= static_cast<float>(poly.size());
    std::vector<glm::vec2> out;
    for (const glm::vec2& p : poly) out.push_back(centre + (p - centre) * factor);
    return out;
}

std::optional<MeshData> island(const std::vector<glm::vec2>& raw, float height, float bottomScale) {
    const std::vector<glm::vec2> poly = counterClockwise(raw);
    MeshData m;
    if (!polygonFace(m, poly, 0.0f, true, 4.0f)) return std::nullopt;
    const std::vector<glm::vec2> bottom = scaled(poly, bottomScale);
    walls(m, poly, 0.0f, bottom, -height, true);
    polygonFace(m, bottom, -height, false, 4.0f);
    return m;
}

// Offsets a counter-clockwise polygon outward by `distance` along the corner bisectors.
std::vector<glm::vec2> offsetOutline(const std::vector<glm::vec2>& poly, float distance) {
    std::vector<glm::vec2> out;
    const std::size_t n = poly.size();
    for (std::size_t i = 0; i < n; ++i) {
        const glm::vec2 prev = poly[(i + n - 1) % n], cur = poly[i], next = poly[(i + 1) % n];
        // The outside of a counter-clockwise polygon is to the right of an edge: (1, 0) gives (0,
        // -1). The edge must have a length, which ringWall checks before it calls.
        auto outwardNormal = [](glm::vec2 e) { return glm::normalize(glm::vec2(e.y, -e.x)); };
        const glm::vec2 n0 = outwardNormal(cur - prev), n1 = outwardNormal(next - cur);
        glm::vec2 bis = n0 + n1;
        const float len = glm::length(bis);
        // Where the outline doubles back, the two normals cancel and leave no bisector, so the
        // first edge's normal is used.
        bis = len > 1e-6f ? bis / len : n0;
        // A corner must move further than the distance for both its edges to move by it: at a
        // right angle the cosine is 0.707, so 0.5 becomes 0.707. The floor of 0.25 holds a sharp
        // spike to four times the distance.
        const float cosHalf = std::max(0.25f, glm::dot(bis, n0));
        out.push_back(cur + bis * (distance / cosHalf));
    }
    return out;
}

// The given outline is the inner side of the wall and the thickness is added outside it, so radius
// 10 and thickness 0.5 reach to about 10.5. No bottom face is made.
std::optional<MeshData> ringWall(const std::vector<glm::vec2>& raw, float thickness, float height) {
    const std::vector<glm::vec2> inner = counterClockwise(raw);
    for (std::size_t i = 0; i < inner.size(); ++i)
        if (glm::length(inner[(i + 1) % inner.size()] - inner[i]) < 1e-6f) return std::nullopt;
    const std::vector<glm::vec2> outer = offsetOutline(inner, thickness);
    MeshData m;
    walls(m, outer, height, outer, 0.0f, true);
    walls(m, inner, height, inner, 0.0f, false);
    // The top: one quad per edge between the inner and the outer outline.
    const glm::vec3 up(0, 1, 0);
    for (std::size_t i = 0; i < inner.size(); ++i) {
        const std::size_t k = (i + 1) % inner.size();
        const auto a = vertex(m, {inner[i].x, height, inner[i].y}, up, inner[i]);
        const auto b = vertex(m, {inner[k].x, height, inner[k].y}, up, inner[k]);
        const auto c = vertex(m, {outer[k].x, height, outer[k].y}, up, outer[k]);
        const auto d = vertex(m, {outer[i].x, height, outer[i].y}, up, outer[i]);
        quad(m, a, b, c, d);
    }
    return m;
}

// Counter-clockwise in (x, z). The last point stops short of the first, since ringWall closes the
// outline itself and would refuse a repeated point.
std::vector<glm::vec2> circle(float radius, int around) {
    std::vector<glm::vec2> points;
    for (int s = 0; s < around; ++s) {
        const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(around);
        points.emplace_back(std::cos(a) * radius, std::sin(a) * radius);
    }
    return points;
}

// Takes a counter-clockwise triangle: p must not lie to the right of a side. The border counts as
// inside, so an ear that another point touches is not cut.
bool pointInTriangle(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
    return cross2(b - a, p - a) >= 0.0f && cross2(c - b, p - b) >= 0.0f && cross2(a - c, p - c) >= 0.0f;
}

}  // namespace

// Keeps a ring of the points still in play and cuts off one convex corner (an ear) at a time until
// a last triangle is left, so n points give n - 2 triangles. For the square (0,0), (1,0), (1,1),
// (0,1), corner 0 goes first as (3, 0, 1) and 1, 2, 3 remain. The result is empty for fewer than
// three points or when no ear can be found.
std::vector<std::uint32_t> triangulatePolygon(const std::vector<glm::vec2>& outline) {
    std::vector<std::uint32_t> out;
    if (outline.size() < 3) return out;
    std::vector<std::uint32_t> left;
    for (std::uint32_t i = 0; i < outline.size(); ++i) left.push_back(i);
    const bool reversed = signedArea(outline) < 0.0f;
    // The ring is reversed, not the outline, so the indices still point into the caller's order.
    if (reversed) std::reverse(left.begin(), left.end());
    // A polygon that is not simple has no ear at some point; give up on it rather than loop.
    std::size_t guard = left.size() * left.size();
    std::size_t i = 0;
    while (left.size() > 3 && guard-- > 0) {
        const std::size_t n = left.size();
        const std::uint32_t ia = left[(i + n - 1) % n], ib = left[i % n], ic = left[(i + 1) % n];
        const glm::vec2 a = outline[ia], b = outline[ib], c = outline[ic];
        // Strictly positive: a corner that is straight or bends inward is no ear.
        bool ear = cross2(b - a, c - b) > 0.0f;
        for (std::size_t k = 0; ear && k < n; ++k) {
            const std::uint32_t j = left[k];
            if (j == ia || j == ib || j == ic) continue;
            if (pointInTriangle(outline[j], a, b, c)) ear = false;
        }
        if (ear) {
            out.insert(out.end(), {ia, ib, ic});
            // i stays as it is after a cut and moves on past a corner that is no ear; the modulo
            // keeps it inside the shrinking ring.
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(i % n));
        } else {
            ++i;
        }
    }
    if (left.size() != 3) return {};
    out.insert(out.end(), {left[0], left[1], left[2]});
    return out;
}

// Picks the builder by name once its parameters are read; a reader's nullopt becomes the result.
// Null parameters count as an empty object and give defaults, except for the island, which needs
// an outline. Keys that a mesh does not use are ignored.
std::optional<MeshData> generateMesh(std::string_view name, const nlohmann::json& params) {
    if (!params.is_object() && !params.is_null()) return std::nullopt;
    const json& p = params;
    if (name == "box") {
        const auto s = size<3>(p, glm::vec3(1.0f));
        return s ? std::optional(box(*s)) : std::nullopt;
    }
    if (name == "plane") {
        const auto s = size<2>(p, glm::vec2(1.0f));
        return s ? std::optional(plane(*s)) : std::nullopt;
    }
    if (name == "sphere") {
        const auto r = positive(p, "radius", 0.5f);
        const auto around = segments(p, "segments", 24, 3), rings = segments(p, "rings", 12, 2);
        return r && around && rings ? std::optional(sphere(*r, *around, *rings)) : std::nullopt;
    }
    if (name == "cylinder" || name == "cone") {
        const auto r = positive(p, "radius", 0.5f), h = positive(p, "height", 1.0f);
        const auto around = segments(p, "segments", 24, 3);
        if (!r || !h || !around) return std::nullopt;
        return name == "cylinder" ? cylinder(*r, *h, *around) : cone(*r, *h, *around);
    }
    if (name == "carBody") {
        const auto s = size<3>(p, glm::vec3(1.0f, 0.5f, 1.4f));
        const auto r = positive(p, "radius", 0.15f);
        const auto steps = segments(p, "segments", 3, 1);
        return s && r && steps ? std::optional(carBody(*s, *r, *steps)) : std::nullopt;
    }
    if (name == "island") {
        const auto poly = outline(p);
        const auto h = positive(p, "height", 2.0f), bottom = positive(p, "bottomScale", 0.6f);
        if (!poly || !h || !bottom) return std::nullopt;
        return island(*poly, *h, *bottom);
    }
    if (name == "ringWall") {
        const auto t = positive(p, "thickness", 0.5f), h = positive(p, "height", 1.0f);
        if (!t || !h) return std::nullopt;
        // An outline wins over radius and segments. A broken one fails the mesh and does not fall
        // back to the circle.
        if (p.is_object() && p.contains("outline")) {
            const auto poly = outline(p);
            return poly ? ringWall(*poly, *t, *h) : std::nullopt;
        }
        const auto r = positive(p, "radius", 10.0f);
        const auto around = segments(p, "segments", 48, 3);
        return r && around ? ringWall(circle(*r, *around), *t, *h) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace engine
