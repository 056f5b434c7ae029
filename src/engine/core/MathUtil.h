#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {

constexpr float kPi = 3.1415927f;
constexpr float kDegToRad = kPi / 180.0f;

// The unit vector along v, or the zero vector when v's length is not above 0.00001.
glm::vec3 normalizeSafe(glm::vec3 v);
glm::vec2 normalizeSafe(glm::vec2 v);

// The unsigned angle between two vectors in degrees, 0 to 180; 0 when either is the zero vector.
float angleBetween(glm::vec3 a, glm::vec3 b);
float angleBetween(glm::vec2 a, glm::vec2 b);

}  // namespace engine
