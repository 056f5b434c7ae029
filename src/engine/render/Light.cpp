#include "engine/render/Light.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/core/Node.h"
#include "engine/render/RenderWorld.h"
#include "engine/run/Engine.h"

namespace engine {

Light* Light::main() { return Engine::current().renderWorld().lights.front(); }

glm::vec3 Light::direction() const { return node().rotation() * glm::vec3(0.0f, 0.0f, 1.0f); }

void Light::reflect(Fields& f) {
    f.field("color", color);
    f.field("intensity", intensity);
    f.field("ambient", ambient);
    f.field("shadows", shadows);
    f.field("shadowDistance", shadowDistance);
}

void Light::onEnable() { Engine::current().renderWorld().lights.join(*this); }

void Light::onDisable() { Engine::current().renderWorld().lights.leave(*this); }

}  // namespace engine

using engine::Light;
BUMPER_COMPONENT(Light)
