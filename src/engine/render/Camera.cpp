/*
 * Turns a camera node's pose and lens fields into the view and projection matrices, and uses both
 * to place world points on the screen. Enabling and disabling enter and remove the camera in the
 * render world's list, from which main picks the first one tagged MainCamera, or else the first of
 * all.
 */
#include "engine/render/Camera.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/core/Node.h"
#include "engine/core/SceneRuntime.h"
#include "engine/render/RenderWorld.h"

namespace engine {

Camera* Camera::main(const RenderWorld& world) {
    const auto& cameras = world.cameras;
    for (Camera* c : cameras)
        if (c->node().compareTag("MainCamera")) return c;
    return cameras.front();
}

glm::mat4 Camera::viewMatrix() const {
    const glm::mat4 world = glm::translate(glm::mat4(1.0f), node().position()) * glm::mat4_cast(node().rotation());
    // The camera looks along its own +Z while glm::perspective expects -Z, hence the flip: a point
    // 5 ahead ends at z = -5. Node scale is left out.
    return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(world);
}

float Camera::verticalFieldOfView(float aspect) const {
    if (fitAspect <= 0.0f || aspect >= fitAspect) return fieldOfView;
    // Narrower than fitAspect (a phone held upright): keep the width that fitAspect would see.
    const float halfWidth = std::tan(glm::radians(fieldOfView) * 0.5f) * fitAspect;
    // With a field of view of 60, fitAspect 1.6 and aspect 0.8, halfWidth is 0.924 and the result
    // about 98 degrees.
    return glm::degrees(2.0f * std::atan(halfWidth / aspect));
}

glm::mat4 Camera::projectionMatrix(float aspect) const {
    const float a = aspect > 0.0f ? aspect : 1.0f;
    return glm::perspective(glm::radians(verticalFieldOfView(a)), a, nearClip, farClip);
}

std::optional<glm::vec2> Camera::worldToScreen(glm::vec3 world, glm::vec2 screenSize) const {
    const glm::vec4 clip = projectionMatrix(screenSize.x / screenSize.y) * viewMatrix() * glm::vec4(world, 1.0f);
    // At or behind the camera's plane the division would fail or mirror the point. Points outside
    // the picture still get coordinates.
    if (clip.w <= 0.0f) return std::nullopt;
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return (ndc * 0.5f + 0.5f) * screenSize;
}

void Camera::reflect(Fields& f) {
    f.field("fieldOfView", fieldOfView);
    f.field("fitAspect", fitAspect);
    f.field("nearClip", nearClip);
    f.field("farClip", farClip);
    f.field("clearColor", clearColor);
}

void Camera::onEnable() { runtime()->renderWorld().cameras.join(*this); }

void Camera::onDisable() { runtime()->renderWorld().cameras.leave(*this); }

}  // namespace engine

using engine::Camera;
BUMPER_COMPONENT(Camera)
