#include "engine/render/Camera.h"

#include <algorithm>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/core/Node.h"

namespace engine {

namespace {
std::vector<Camera*>& liveCameras() {
    static std::vector<Camera*> cameras;
    return cameras;
}
}  // namespace

Camera* Camera::main() {
    for (Camera* c : liveCameras())
        if (c->node().compareTag("MainCamera")) return c;
    return liveCameras().empty() ? nullptr : liveCameras().front();
}

void Camera::reflect(Fields& f) {
    f.field("fieldOfView", fieldOfView);
    f.field("nearClip", nearClip);
    f.field("farClip", farClip);
    f.field("clearColor", clearColor);
}

void Camera::onEnable() { liveCameras().push_back(this); }

void Camera::onDisable() { std::erase(liveCameras(), this); }

}  // namespace engine

using engine::Camera;
BUMPER_COMPONENT(Camera)
