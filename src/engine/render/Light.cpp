#include "engine/render/Light.h"

#include <algorithm>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/core/Node.h"

namespace engine {

namespace {
std::vector<Light*>& liveLights() {
    static std::vector<Light*> lights;
    return lights;
}
}  // namespace

Light* Light::main() { return liveLights().empty() ? nullptr : liveLights().front(); }

glm::vec3 Light::direction() const { return node().rotation() * glm::vec3(0.0f, 0.0f, 1.0f); }

void Light::reflect(Fields& f) {
    f.field("color", color);
    f.field("intensity", intensity);
    f.field("ambient", ambient);
    f.field("shadows", shadows);
    f.field("shadowDistance", shadowDistance);
}

void Light::onEnable() { liveLights().push_back(this); }

void Light::onDisable() { std::erase(liveLights(), this); }

}  // namespace engine

using engine::Light;
BUMPER_COMPONENT(Light)
