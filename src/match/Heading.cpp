/*
 * Converts flat directions to headings and back; for unit directions the two functions undo each
 * other.
 */
#include "match/Heading.h"

#include <cmath>

#include "engine/core/MathUtil.h"

float headingOf(glm::vec2 direction) {
    const float angle = engine::angleBetween(glm::vec2(1.0f, 0.0f), direction);
    // (0, 1) gives -90, which headingDirection turns back into (0, 0, 1).
    return direction.y > 0.0f ? -angle : angle;
}

glm::vec3 headingDirection(float degrees) {
    const float a = degrees * engine::kDegToRad;
    return {std::cos(a), 0.0f, -std::sin(a)};
}
