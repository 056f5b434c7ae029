#pragma once

namespace engine {
class Node;
}

// The effect templates a car creates, by resource path.
namespace carEffects {
inline constexpr const char* kHitTrail = "art/Effects/Prefabs/hittrail";
inline constexpr const char* kHitExplode = "art/Effects/Prefabs/hit_explode";
inline constexpr const char* kSplash = "art/Effects/Prefabs/magmaSurfaceSplash";
inline constexpr const char* kEatChicken = "art/Effects/Prefabs/eatchiken";
inline constexpr const char* kEatOil = "art/Effects/Prefabs/eatoil";

// An effect is only seen: without a picture (headless) none is made, and null comes back. Nothing
// the game decides may depend on one, and none draws random numbers.
engine::Node* spawn(const char* path, engine::Node* parent);
}  // namespace carEffects
