#include "engine/render/MeshRenderer.h"

#include <algorithm>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"

namespace engine {

void MeshRenderer::reflect(Fields& f) {
    f.field("mesh", mesh);
    f.field("meshParams", meshParams);
    f.field("castShadows", castShadows);
    f.field("receiveShadows", receiveShadows);
    f.field("drawOrder", drawOrder);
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
            if (numbers)
                for (std::size_t i = 0; i < c.size(); ++i) m.color[static_cast<int>(i)] = c[i].get<float>();
            else
                log::error("MeshRenderer on node '" + node().name() + "': a material's \"color\" must be 3 or 4 numbers");
        }
        if (entry.contains("texture") && entry["texture"].is_string()) m.mainTexture = entry["texture"].get<std::string>();
        materials.push_back(m);
    }
    if (materials.empty()) materials.push_back(Material{});
}

}  // namespace engine

using engine::MeshRenderer;
BUMPER_COMPONENT(MeshRenderer)
