/*
 * Plays a car's sounds at a volume that depends on whose car it is and how loud the event was,
 * with a helper that turns a bump's speed into loudness.
 */
#include "car/CarSounds.h"

#include <algorithm>

#include "car/PlayerCell.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/audio/Audio.h"
#include "engine/run/Engine.h"
#include "match/GameController.h"

void CarSounds::reflect(engine::Fields& f) {
    f.field("bump", bump);
    f.field("splash", splash);
    f.field("chicken", chicken);
    f.field("oil", oil);
    f.field("ice", ice);
    f.field("fog", fog);
    f.field("door", door);
    f.field("volume", volume, engine::Range{0.0, 1.0});
    f.field("othersVolume", othersVolume, engine::Range{0.0, 1.0});
}

void playCarSound(const PlayerCell& car, std::string CarSounds::*sound, float loudness) {
    // A car on its way out (the match's cars are being replaced) is silent.
    if (car.node().isDestroying()) return;
    // A car without this component makes no sound.
    const CarSounds* sounds = car.node().getComponent<CarSounds>();
    if (!sounds) return;
    const float volume = car.getIsMySelf() ? sounds->volume : sounds->othersVolume;
    engine::Engine::current().audio().playEffect(sounds->*sound, volume * std::clamp(loudness, 0.0f, 1.0f));
}

// Runs from 0.3 to 1: a bump at the usual speed gives 0.65, and full loudness comes at twice that.
// A usual speed of zero or less gives 1, which avoids the division.
float bumpLoudness(float speed) {
    const GameController& game = GameController::instance();
    const float usual = game.originalSpeed * game.faceHitFactor;
    if (!(usual > 0.0f)) return 1.0f;
    return std::clamp(0.3f + 0.35f * speed / usual, 0.3f, 1.0f);
}

BUMPER_COMPONENT(CarSounds)
