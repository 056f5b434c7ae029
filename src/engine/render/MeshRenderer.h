#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include "engine/assets/MeshSource.h"

namespace engine {

struct MeshData;

struct Material {
    glm::vec4 color{1.0f};
    std::string mainTexture;  // resource path of a picture; empty: plain colour
};

// Draws a generated mesh with its materials. The mesh is named ("box", "sphere", ...) and shaped
// by free-form parameters; the same mesh can feed a triangle-mesh collider.
class MeshRenderer : public MeshSource {
public:
    std::vector<Material> materials{Material{}};
    bool castShadows = true;
    // Large flat things far below (the water) look the same without and cost a lot of fill.
    bool receiveShadows = true;
    // Opaque meshes are drawn by this order, then near to far, so that what stands in front
    // hides the rest before it is shaded. A background as large as the water draws last (1).
    int drawOrder = 0;

    // The triangles of `mesh` with `meshParams`, generated when the template is built or the
    // component created (and again after either changes), and shared by every renderer of the
    // same mesh; null, after one error line for a name and parameters, when they make no mesh.
    const std::shared_ptr<const MeshData>& meshData();

    void reflect(Fields& fields) override;
    void onCreate() override;
    void onEnable() override;
    void onDisable() override;

private:
    std::shared_ptr<const MeshData> data_;
    bool made_ = false;
    std::string madeFrom_;
    nlohmann::json madeWith_;
};

}  // namespace engine
