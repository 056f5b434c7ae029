/*
 * Places the camera at the car's world position plus an offset taken once at start.
 */
#include "device/CameraController.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "match/GameController.h"

void CameraController::reflect(engine::Fields& f) { f.field("mySelfPalyer", mySelfPalyer); }

// The offset ignores where the car starts: a camera at (0, 10, -8) shows a car at (3, 0, 2) from
// (3, 10, -6).
void CameraController::onStart() { offset = node().position(); }

void CameraController::onLateUpdate(float /*dt*/) {
    const engine::Node* car = mySelfPalyer.get();
    if (!car || car->isDestroying()) return;
    const glm::vec3 p = car->position();
    if (p.y < GameController::instance().fallDefine) return;
    node().setPosition(p + offset);
}

BUMPER_COMPONENT(CameraController)
