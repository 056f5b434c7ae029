#include "engine/render/Orbit.h"

#include <cmath>

#include <glm/trigonometric.hpp>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/core/Node.h"

namespace engine {

void Orbit::reflect(Fields& f) {
    f.field("center", center);
    f.field("degreesPerSecond", degreesPerSecond);
    f.field("turn", turn);
}

void Orbit::onStart() {
    const glm::vec3 offset = node().localPosition() - center;
    radius_ = std::sqrt(offset.x * offset.x + offset.z * offset.z);
    phase_ = glm::degrees(std::atan2(-offset.z, offset.x));
    place();
}

void Orbit::onUpdate(float dt) {
    phase_ += degreesPerSecond * dt;
    place();
}

// Heading a drives along (cos a, 0, -sin a): the tangent of the circle at angle p is the
// heading p + 90 counter-clockwise, p - 90 clockwise.
void Orbit::place() {
    const float a = glm::radians(phase_);
    const float y = node().localPosition().y;
    node().setLocalPosition(glm::vec3(center.x, y, center.z) + glm::vec3(std::cos(a), 0.0f, -std::sin(a)) * radius_);
    Node* turned = turn ? turn.get() : &node();
    turned->setLocalEulerAngles({0.0f, phase_ + (degreesPerSecond >= 0.0f ? 90.0f : -90.0f), 0.0f});
}

}  // namespace engine

using engine::Orbit;
BUMPER_COMPONENT(Orbit)
