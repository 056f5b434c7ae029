#pragma once

#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

namespace engine {

struct MeshData;

// Generated meshes by name and parameters, kept while something holds them: the twelve cars
// share one body, and an island goes with its match. A name or parameters that make no mesh are
// remembered, so that each is told once per run.
class MeshCache {
public:
    // The mesh, or null when it cannot be made; `firstFailure` tells whether this is the first
    // time the run asks for that broken one.
    std::shared_ptr<const MeshData> get(const std::string& name, const nlohmann::json& params, bool& firstFailure);

private:
    std::unordered_map<std::string, std::weak_ptr<const MeshData>> made_;
    std::set<std::string> failed_;
};

}  // namespace engine
