#include "engine/render/MeshRenderer.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/core/Log.h"

namespace engine {

void MeshRenderer::reflect(Fields& f) {
    f.field("mesh", mesh);
    f.field("meshParams", meshParams);
    f.field("castShadows", castShadows);
    nlohmann::json list = nlohmann::json::array();
    for (const Material& m : materials)
        list.push_back({{"color", {m.color.r, m.color.g, m.color.b, m.color.a}}, {"texture", m.mainTexture}});
    f.field("materials", list);
    materials.clear();
    for (const auto& entry : list) {
        Material m;
        if (entry.contains("color") && entry["color"].is_array() && entry["color"].size() == 4)
            for (int i = 0; i < 4; ++i) m.color[i] = entry["color"][static_cast<std::size_t>(i)].get<float>();
        if (entry.contains("texture") && entry["texture"].is_string()) m.mainTexture = entry["texture"].get<std::string>();
        materials.push_back(m);
    }
    if (materials.empty()) materials.push_back(Material{});
}

}  // namespace engine

using engine::MeshRenderer;
BUMPER_COMPONENT(MeshRenderer)
