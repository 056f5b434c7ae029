#pragma once

#include <string>

#include "engine/core/Component.h"

class PlayerCell;

// The sounds of a car's events, by resource path, as the car template names them. The player's
// car plays them at `volume`, a computer car more softly, at `othersVolume`.
class CarSounds : public engine::Component {
public:
    std::string bump;
    std::string splash;
    std::string chicken;
    std::string oil;
    std::string ice;
    std::string fog;
    std::string door;
    float volume = 1.0f;
    float othersVolume = 0.5f;

    void reflect(engine::Fields& fields) override;
};

// Plays one of the car's sounds, `loudness` (0 to 1) of its volume; a car without CarSounds is
// silent.
void playCarSound(const PlayerCell& car, std::string CarSounds::*sound, float loudness = 1.0f);

// How loud a bump is for a car thrown back at `speed`: a head-on hit of two equal cars sits in the
// middle, a hit from behind or by a heavier car is louder, a glancing one at a rock softer.
float bumpLoudness(float speed);
