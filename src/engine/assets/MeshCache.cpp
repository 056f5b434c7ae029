/*
 * Shares one generated mesh among the callers that ask for the same name and parameters, holding
 * it only weakly.
 */
#include "engine/assets/MeshCache.h"

#include "engine/geometry/MeshData.h"

namespace engine {

std::shared_ptr<const MeshData> MeshCache::get(const std::string& name, const nlohmann::json& params,
                                               bool& firstFailure) {
    std::string key = name + '|' + params.dump();
    if (auto it = made_.find(key); it != made_.end())
        if (std::shared_ptr<const MeshData> data = it->second.lock()) return data;
    firstFailure = false;
    if (failed_.count(key)) return nullptr;
    std::optional<MeshData> data = generateMesh(name, params);
    if (!data || data->indices.empty()) {
        firstFailure = failed_.insert(std::move(key)).second;
        return nullptr;
    }
    // Dead entries are swept only when a mesh is made, which keeps the map from growing with every
    // parameter set ever used.
    std::erase_if(made_, [](const auto& entry) { return entry.second.expired(); });
    auto shared = std::make_shared<const MeshData>(std::move(*data));
    made_[std::move(key)] = shared;
    return shared;
}

}  // namespace engine
