/*
 * Copies the main camera's world rotation to the node, which keeps its own without such a camera.
 */
#include "device/ChangeRotator.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Node.h"
#include "engine/render/Camera.h"

void ChangeRotator::onUpdate(float /*dt*/) {
    if (const engine::Camera* camera = engine::Camera::main()) node().setRotation(camera->node().rotation());
}

BUMPER_COMPONENT(ChangeRotator)
