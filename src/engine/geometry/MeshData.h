#pragma once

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
};

// Builds one of our generated meshes by name ("box", ...) from its parameters; nothing for an
// unknown name or bad parameters.
std::optional<MeshData> generateMesh(std::string_view name, const nlohmann::json& params);

}  // namespace engine
