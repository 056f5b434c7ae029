/*
 * Copies the main camera's rotation onto the node at every update; without a main camera the node
 * keeps the rotation it has.
 */
#include "device/ChangeRotator.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Node.h"
#include "engine/render/Camera.h"
#include "engine/run/Engine.h"

void ChangeRotator::onUpdate(float /*dt*/) {
    if (const engine::Camera* camera = engine::Camera::main(engine::Engine::current().renderWorld()))
        node().setRotation(camera->node().rotation());
}

BUMPER_COMPONENT(ChangeRotator)
