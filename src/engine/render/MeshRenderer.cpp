/*
 * Keeps a renderer's mesh in step with its name and parameters, and its materials in step with the
 * scene data. Loading, creation and later callers all go through meshData(), which asks the shared
 * mesh store only when something changed.
 */
#include "engine/render/MeshRenderer.h"

#include <algorithm>

#include "engine/assets/Assets.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/geometry/MeshData.h"
#include "engine/render/RenderWorld.h"
#include "engine/run/Engine.h"

namespace engine {

const std::shared_ptr<const MeshData>& MeshRenderer::meshData() {
    // made_ is needed because a failed mesh leaves data_ null, which alone would look like one
    // never asked for. A failure is remembered too, and not retried until the name or parameters
    // change.
    if (made_ && mesh == madeFrom_ && meshParams == madeWith_) return data_;
    made_ = true;
    madeFrom_ = mesh;
    madeWith_ = meshParams;
    bool firstFailure = false;
    data_ = Engine::current().assets().meshes().get(mesh, meshParams, firstFailure);
    if (firstFailure)
        log::error("mesh '" + mesh + "' on node '" + node().name() + "': unknown mesh or bad meshParams " +
                   meshParams.dump());
    return data_;
}

void MeshRenderer::reflect(Fields& f) {
    f.field("mesh", mesh);
    f.field("meshParams", meshParams);
    f.field("castShadows", castShadows);
    f.field("receiveShadows", receiveShadows);
    f.field("drawOrder", drawOrder);
    // Materials pass through JSON both ways: the present ones are written out as the field's
    // value, then rebuilt from whatever the field holds afterwards.
    nlohmann::json list = nlohmann::json::array();
    for (const Material& m : materials)
        list.push_back({{"color", {m.color.r, m.color.g, m.color.b, m.color.a}}, {"texture", m.mainTexture}});
    f.field("materials", list);
    materials.clear();
    for (const auto& entry : list) {
        Material m;
        if (entry.contains("color")) {
            const auto& c = entry["color"];
            const bool numbers = c.is_array() && (c.size() == 3 || c.size() == 4) &&
                                 std::all_of(c.begin(), c.end(), [](const nlohmann::json& x) { return x.is_number(); });
            // Three numbers leave alpha at 1; a bad colour leaves the material white.
            if (numbers)
                for (std::size_t i = 0; i < c.size(); ++i) m.color[static_cast<int>(i)] = c[i].get<float>();
            else
                log::error("MeshRenderer on node '" + node().name() +
                           "': a material's \"color\" must be 3 or 4 numbers");
        }
        if (entry.contains("texture") && entry["texture"].is_string())
            m.mainTexture = entry["texture"].get<std::string>();
        materials.push_back(m);
    }
    // After loading there is at least one material, even from an empty list.
    if (materials.empty()) materials.push_back(Material{});
    // A misspelt mesh shows when its template is built, with or without a window.
    meshData();
}

void MeshRenderer::onCreate() { meshData(); }

void MeshRenderer::onEnable() { runtime()->renderWorld().meshes.join(*this); }

void MeshRenderer::onDisable() { runtime()->renderWorld().meshes.leave(*this); }

}  // namespace engine

using engine::MeshRenderer;
BUMPER_COMPONENT(MeshRenderer)
