#pragma once

// The effect templates a car creates, by resource path.
namespace carEffects {
inline constexpr const char* kHitTrail = "art/Effects/Prefabs/hittrail";
inline constexpr const char* kHitExplode = "art/Effects/Prefabs/hit_explode";
inline constexpr const char* kSplash = "art/Effects/Prefabs/magmaSurfaceSplash";
inline constexpr const char* kEatChicken = "art/Effects/Prefabs/eatchiken";
inline constexpr const char* kEatOil = "art/Effects/Prefabs/eatoil";
}  // namespace carEffects
