/*
 * Normalises vectors and measures angles through two templates shared by the 2D and 3D overloads,
 * answering near-zero lengths with zero instead of dividing by them.
 */
#include "engine/core/MathUtil.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace engine {

namespace {
constexpr float kNormalizeEpsilon = 0.00001f;

template <class V>
V normalizeOrZero(V v) {
    const float length = glm::length(v);
    return length > kNormalizeEpsilon ? v / length : V(0.0f);
}

template <class V>
float unsignedAngle(V a, V b) {
    const float denominator = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    if (denominator < 1e-15f) return 0.0f;
    // Rounding can push the quotient just past 1, where acos gives NaN. For (1,0) and (0,2) it is
    // 0 / 2 = 0, so 90 degrees.
    const float cosine = std::clamp(glm::dot(a, b) / denominator, -1.0f, 1.0f);
    return std::acos(cosine) / kDegToRad;
}
}  // namespace

glm::vec3 normalizeSafe(glm::vec3 v) { return normalizeOrZero(v); }
glm::vec2 normalizeSafe(glm::vec2 v) { return normalizeOrZero(v); }
float angleBetween(glm::vec3 a, glm::vec3 b) { return unsignedAngle(a, b); }
float angleBetween(glm::vec2 a, glm::vec2 b) { return unsignedAngle(a, b); }

}  // namespace engine
