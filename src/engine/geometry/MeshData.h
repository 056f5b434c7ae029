#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

namespace engine {

// Triangles in a node's local space, shared by drawing and by triangle-mesh colliders.
struct MeshData {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<std::uint32_t> indices;  // three per triangle, counter-clockwise seen from outside

    // Position, normal and uv of each vertex, eight floats a vertex, as a vertex buffer takes them.
    std::vector<float> interleaved() const {
        std::vector<float> out;
        out.reserve(positions.size() * 8);
        for (std::size_t i = 0; i < positions.size(); ++i) {
            const glm::vec3 p = positions[i], n = normals[i];
            const glm::vec2 uv = uvs[i];
            out.insert(out.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
        }
        return out;
    }
};

// Builds one of our generated meshes by name from its parameters; nothing for an unknown name or
// bad parameters. Every size is in world units, every mesh is centred on its node unless noted.
//
//   "box"       size [x, y, z]
//   "plane"     size [x, z]; a flat square facing up
//   "sphere"    radius, segments (around), rings (pole to pole)
//   "cylinder"  radius, height, segments; capped
//   "cone"      radius, height, segments; base at -height/2, tip at +height/2
//   "carBody"   size [x, y, z], radius (of the rounded edges), segments (per edge)
//   "island"    outline [[x, z], ...] (a simple polygon, either winding), height, bottomScale;
//               the top face lies at y = 0 and the sides taper down to y = -height
//   "ringWall"  radius, thickness, height, segments, or outline [[x, z], ...] to follow a
//               polygon; stands on y = 0
std::optional<MeshData> generateMesh(std::string_view name, const nlohmann::json& params);

// Splits a simple polygon (either winding) into triangles by ear clipping. The indices point into
// the outline; each triangle winds counter-clockwise in the polygon's own (x, y) plane.
std::vector<std::uint32_t> triangulatePolygon(const std::vector<glm::vec2>& outline);

}  // namespace engine
