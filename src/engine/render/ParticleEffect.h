#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Component.h"

namespace engine {

// Short-lived sparks, drops and confetti, simulated every frame tick and drawn as soft round
// sprites facing the camera. The kinds differ only in how they emit: see BurstEffect,
// ShowerEffect and SplashEffect. Effects stop emitting after `duration` and never destroy their
// node themselves; effect templates carry a self-destroying behaviour for that.
class ParticleEffect : public Component {
public:
    float duration = 1.0f;    // seconds of emission from the first frame
    float lifetime = 0.8f;    // seconds a particle lives
    float startSize = 0.25f;  // world units
    float endSize = 0.05f;
    glm::vec4 startColor{1.0f, 0.9f, 0.4f, 1.0f};
    glm::vec4 endColor{1.0f, 0.3f, 0.1f, 0.0f};
    bool rainbow = false;  // each particle takes a hue of its own instead of startColor's
    float gravity = 9.8f;  // downward acceleration; negative rises
    float speedMin = 2.0f;
    float speedMax = 4.0f;
    float drag = 0.0f;  // fraction of speed lost per second
    int maxParticles = 256;

    struct Particle {
        glm::vec3 position;
        glm::vec3 velocity;
        glm::vec4 tint;  // rainbow hue, or white
        float age;
        float life;
    };
    const std::vector<Particle>& particles() const { return particles_; }
    glm::vec4 colorOf(const Particle& p) const;
    float sizeOf(const Particle& p) const;
    // Time since the first frame.
    float elapsed() const { return elapsed_; }
    bool emitting() const { return elapsed_ < duration; }

    void reflect(Fields& fields) override;
    void onEnable() override;
    void onStart() override;
    void onUpdate(float dt) override;
    void onDisable() override;

protected:
    // Emits the particles due over this tick (dt seconds, ending at `elapsed`).
    virtual void emit(float dt) = 0;
    void spawn(glm::vec3 localOffset, glm::vec3 velocity);
    float random(float lo, float hi);
    glm::vec3 randomDirection();

private:
    std::vector<Particle> particles_;
    float elapsed_ = 0.0f;
    std::uint32_t rng_ = 0;
};

// Everything at once on the first frame, flying out in all directions (a hit, a pick-up).
class BurstEffect : public ParticleEffect {
public:
    int count = 24;
    bool upwardOnly = false;  // the upper half only, for things on the ground

    void reflect(Fields& fields) override;

protected:
    void emit(float dt) override;

private:
    bool done_ = false;
};

// A steady fall from a disc above the node for `duration` (confetti, sparkles).
class ShowerEffect : public ParticleEffect {
public:
    float rate = 60.0f;   // particles per second
    float radius = 2.0f;  // of the disc they fall from
    float height = 4.0f;  // of the disc above the node

    void reflect(Fields& fields) override;

protected:
    void emit(float dt) override;

private:
    float owed_ = 0.0f;
};

// Drops thrown up in a cone that fall back (a car hitting the water).
class SplashEffect : public ParticleEffect {
public:
    int count = 32;
    float coneAngle = 35.0f;  // degrees from the vertical

    void reflect(Fields& fields) override;

protected:
    void emit(float dt) override;

private:
    bool done_ = false;
};

}  // namespace engine
