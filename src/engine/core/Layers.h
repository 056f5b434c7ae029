#pragma once

#include <string>
#include <string_view>

namespace engine {

// The 32 node layers by name. Layer 0 is "Default"; layer 2, "Ignore Raycast", is skipped by
// line casts that do not name their layers. The game's own layers come from data.
class Layers {
public:
    static constexpr int kCount = 32;
    static constexpr int kDefault = 0;
    static constexpr int kIgnoreRaycast = 2;

    static void define(int index, std::string name);
    // -1 when no layer has this name.
    static int nameToLayer(std::string_view name);
    static const std::string& layerToName(int index);
    // The mask of the named layer, 0 for an unknown name.
    static int mask(std::string_view name);
};

}  // namespace engine
