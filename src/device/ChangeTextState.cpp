/*
 * Lets animation clips drive the animator on their own node, doing nothing if there is none.
 */
#include "device/ChangeTextState.h"

#include "engine/animation/AnimationEvents.h"
#include "engine/animation/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Node.h"

void ChangeTextState::ASetInVisible() {
    if (auto* animator = node().getComponent<engine::Animator>()) animator->play("killtext0", 0, 0.0f);
}

void ChangeTextState::stopAnimation() {
    // The speed stays 0 until it is set again, as PlayerCell::PlayKill does before its trigger.
    if (auto* animator = node().getComponent<engine::Animator>()) animator->speed = 0.0f;
}

BUMPER_COMPONENT(ChangeTextState)
BUMPER_ANIMATION_EVENT(ChangeTextState, ASetInVisible)
BUMPER_ANIMATION_EVENT(ChangeTextState, stopAnimation)
