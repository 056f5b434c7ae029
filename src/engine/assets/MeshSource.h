#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"

namespace engine {

// A component that names a generated mesh ("box", "sphere", ...) and its free-form parameters:
// the mesh renderer, whose mesh a mesh collider on the same node takes when it names none.
class MeshSource : public Component {
public:
    std::string mesh = "box";
    nlohmann::json meshParams = nlohmann::json::object();
};

}  // namespace engine
