#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

// Headings are angles in degrees about the vertical axis. Heading a drives a car along
// (cos a, 0, -sin a).

// The heading of a horizontal direction (dx, dz), or of a screen direction (dx, dy): the angle
// from (1, 0), 0 to 180, negated when the second component is above 0; 0 for the zero vector.
float headingOf(glm::vec2 direction);

// The unit driving direction of a heading.
glm::vec3 headingDirection(float degrees);
