/*
 * Keeps one shared table of layer names and looks it up in both directions; masks are built on the
 * name lookup.
 */
#include "engine/core/Layers.h"

#include <array>

namespace engine {

namespace {
std::array<std::string, Layers::kCount>& names() {
    static std::array<std::string, Layers::kCount> table = [] {
        std::array<std::string, Layers::kCount> t{};
        t[Layers::kDefault] = "Default";
        t[Layers::kIgnoreRaycast] = "Ignore Raycast";
        return t;
    }();
    return table;
}
}  // namespace

void Layers::define(int index, std::string name) {
    if (index >= 0 && index < kCount) names()[static_cast<std::size_t>(index)] = std::move(name);
}

int Layers::nameToLayer(std::string_view name) {
    // Undefined slots hold empty strings, so an empty query would otherwise match the first of
    // them.
    if (name.empty()) return -1;
    for (int i = 0; i < kCount; ++i)
        if (names()[static_cast<std::size_t>(i)] == name) return i;
    return -1;
}

const std::string& Layers::layerToName(int index) {
    static const std::string none;
    if (index < 0 || index >= kCount) return none;
    return names()[static_cast<std::size_t>(index)];
}

int Layers::mask(std::string_view name) {
    const int layer = nameToLayer(name);
    // The shift is unsigned so that layer 31 can reach the top bit; layer 2 gives 4.
    return layer < 0 ? 0 : static_cast<int>(1u << layer);
}

}  // namespace engine
