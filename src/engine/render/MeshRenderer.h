#pragma once

#include <string>
#include <vector>

#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/Component.h"

namespace engine {

struct Material {
    glm::vec4 color{1.0f};
    std::string mainTexture;  // resource path of a picture; empty: plain colour
};

// Draws a generated mesh with its materials. The mesh is named ("box", "sphere", ...) and shaped
// by free-form parameters; the same mesh can feed a triangle-mesh collider.
class MeshRenderer : public Component {
public:
    std::string mesh = "box";
    nlohmann::json meshParams = nlohmann::json::object();
    std::vector<Material> materials{Material{}};
    bool castShadows = true;
    // Large flat things far below (the water) look the same without and cost a lot of fill.
    bool receiveShadows = true;
    // Opaque meshes are drawn by this order, then near to far, so that what stands in front
    // hides the rest before it is shaded. A background as large as the water draws last (1).
    int drawOrder = 0;

    void reflect(Fields& fields) override;
};

}  // namespace engine
