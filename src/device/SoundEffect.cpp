/*
 * Hands the clip and its volume to the engine's audio. play() is the common way in for code,
 * animation events, the first frame and button clicks; the click binding made in onStart captures
 * `this`, so onDestroy undoes it.
 */
#include "device/SoundEffect.h"

#include "engine/animation/AnimationEvents.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/run/Engine.h"
#include "engine/widgets/Button.h"

void SoundEffect::play() { engine::Engine::current().audio().playEffect(clip, volume); }

void SoundEffect::reflect(engine::Fields& f) {
    f.field("clip", clip);
    f.field("volume", volume, engine::Range{0.0, 1.0});
    f.field("playOnStart", playOnStart);
    f.field("playOnClick", playOnClick);
}

void SoundEffect::onStart() {
    if (playOnClick) {
        auto* button = node().getComponent<engine::Button>();
        if (button) click_.bind(engine::WeakRef<engine::Button>(button), [this] { play(); });
        else engine::log::error("SoundEffect on node '" + node().name() + "': playOnClick, but no Button on the node");
    }
    // Independent of the click: with both flags set, the clip plays at the start and again at each
    // click.
    if (playOnStart) play();
}

void SoundEffect::onDestroy() { click_.unbind(); }

BUMPER_COMPONENT(SoundEffect)
BUMPER_ANIMATION_EVENT(SoundEffect, play)
