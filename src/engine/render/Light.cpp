/*
 * Puts each enabled light on the render world's list and takes it off when disabled, so that
 * main() can pick from the live ones.
 */
#include "engine/render/Light.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/core/Node.h"
#include "engine/core/SceneRuntime.h"
#include "engine/render/RenderWorld.h"

namespace engine {

Light* Light::main(const RenderWorld& world) { return world.lights.front(); }

// Only the rotation counts: scaling the node changes neither the direction nor its length.
glm::vec3 Light::direction() const { return node().rotation() * glm::vec3(0.0f, 0.0f, 1.0f); }

void Light::reflect(Fields& f) {
    f.field("color", color);
    f.field("intensity", intensity);
    f.field("ambient", ambient);
    f.field("shadows", shadows);
    f.field("shadowDistance", shadowDistance);
}

void Light::onEnable() { runtime()->renderWorld().lights.join(*this); }

void Light::onDisable() { runtime()->renderWorld().lights.leave(*this); }

}  // namespace engine

using engine::Light;
BUMPER_COMPONENT(Light)
