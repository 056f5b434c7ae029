#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "engine/geometry/MeshData.h"

namespace engine {

namespace {

glm::vec3 readSize(const nlohmann::json& params) {
    glm::vec3 size{1.0f};
    if (params.is_object() && params.contains("size") && params["size"].is_array() && params["size"].size() == 3)
        for (int i = 0; i < 3; ++i) size[i] = params["size"][static_cast<std::size_t>(i)].get<float>();
    return size;
}

// A box centred on the origin, four vertices per face so that each face has its own normal.
MeshData box(glm::vec3 size) {
    MeshData m;
    const glm::vec3 h = size * 0.5f;
    const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const glm::vec3& n : normals) {
        // Two axes across the face, chosen so that u x v = n.
        const glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) * n.y : glm::vec3(-n.z, 0, n.x);
        const glm::vec3 v = glm::cross(n, u);
        const auto base = static_cast<std::uint32_t>(m.positions.size());
        const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const glm::vec2& c : corners) {
            m.positions.push_back((n + u * c.x + v * c.y) * h);
            m.normals.push_back(n);
            m.uvs.push_back((c + 1.0f) * 0.5f);
        }
        for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
    }
    return m;
}

}  // namespace

std::optional<MeshData> generateMesh(std::string_view name, const nlohmann::json& params) {
    if (name == "box") return box(readSize(params));
    return std::nullopt;
}

}  // namespace engine
