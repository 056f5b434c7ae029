/*
 * Simulates particles on the CPU in world space and works out their colour and size by age. The
 * base class owns the particle list, the clock and the random state; each kind only decides in
 * emit() what to pass to spawn(). onStart() seeds the generator and makes the first emission, then
 * each update moves the old particles, drops the expired and emits for the time that has passed.
 */
#include "engine/render/ParticleEffect.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/core/Node.h"
#include "engine/core/SceneRuntime.h"
#include "engine/render/RenderWorld.h"

namespace engine {

namespace {

// An effect's counts and sizes from data stay within these.
constexpr double kMaxParticles = 10000;
constexpr double kMaxExtent = 10000;

// Full-strength colour for a hue from 0 to 1: 0 gives (1, 0, 0), and 1/3 gives (0, 1, 0).
glm::vec4 hue(float h) {
    const glm::vec3 rgb = glm::clamp(glm::abs(glm::mod(h * 6.0f + glm::vec3(0, 4, 2), 6.0f) - 3.0f) - 1.0f, 0.0f, 1.0f);
    return {rgb, 1.0f};
}

}  // namespace

void ParticleEffect::reflect(Fields& f) {
    // An endless shower is written as a very long one.
    f.field("duration", duration, Range{0, 1e9});
    f.field("lifetime", lifetime, Range::positive(3600));
    f.field("startSize", startSize, Range{0, kMaxExtent});
    f.field("endSize", endSize, Range{0, kMaxExtent});
    f.field("startColor", startColor);
    f.field("endColor", endColor);
    f.field("rainbow", rainbow);
    f.field("gravity", gravity, Range{-kMaxExtent, kMaxExtent});
    f.field("speedMin", speedMin, Range{0, kMaxExtent});
    f.field("speedMax", speedMax, Range{0, kMaxExtent});
    f.field("drag", drag, Range{0, 1000});
    f.field("maxParticles", maxParticles, Range{0, kMaxParticles});
}

void ParticleEffect::onEnable() { runtime()->renderWorld().particles.join(*this); }

void ParticleEffect::onDisable() { runtime()->renderWorld().particles.leave(*this); }

void ParticleEffect::onStart() {
    rng_ = runtime()->renderWorld().nextEffectSeed();
    particles_.clear();
    elapsed_ = 0.0f;
    // A zero-length emission lets bursts and splashes fire at once, even with a duration of 0; a
    // shower owes nothing yet.
    emit(0.0f);
}

void ParticleEffect::onUpdate(float dt) {
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity.y -= gravity * dt;
        // Without the floor at 0, a strong drag or a long frame would turn the particle round:
        // drag 100 over 0.05 s would give a factor of -4.
        p.velocity *= std::max(0.0f, 1.0f - drag * dt);
        p.position += p.velocity * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
    const float before = elapsed_;
    elapsed_ += dt;
    // Emission comes after the movement, so new particles start unmoved at age 0. The last slice
    // is cut at the duration: with duration 1, a tick from 0.9 to 1.15 emits for 0.1 s.
    if (before < duration) emit(std::min(elapsed_, duration) - before);
}

// A full effect drops the new particle silently. The node's scale moves the starting point but not
// the speed, and once spawned a particle no longer follows the node.
void ParticleEffect::spawn(glm::vec3 localOffset, glm::vec3 velocity) {
    if (static_cast<int>(particles_.size()) >= maxParticles) return;
    const glm::vec3 origin = node().position() + node().rotation() * (localOffset * node().lossyScale());
    const glm::vec4 tint = rainbow ? hue(random(0.0f, 1.0f)) : glm::vec4(1.0f);
    particles_.push_back({origin, node().rotation() * velocity, tint, 0.0f, lifetime * random(0.75f, 1.0f)});
}

// A xorshift generator: a state of 0 would stay 0 and return lo each time, so the seed must not be
// 0. The top 24 bits fit a float exactly.
float ParticleEffect::random(float lo, float hi) {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return lo + (hi - lo) * static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

// A height picked evenly, with the matching circle radius (0.6 gives 0.8), spreads directions
// evenly over the sphere instead of crowding the poles.
glm::vec3 ParticleEffect::randomDirection() {
    const float z = random(-1.0f, 1.0f);
    const float a = random(0.0f, 6.2831853f);
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {r * std::cos(a), z, r * std::sin(a)};
}

glm::vec4 ParticleEffect::colorOf(const Particle& p) const {
    const float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
    glm::vec4 c = glm::mix(startColor, endColor, t);
    // The hue replaces only the colour; alpha still fades from startColor to endColor.
    if (rainbow) c = glm::vec4(glm::vec3(p.tint), c.a);
    return c;
}

float ParticleEffect::sizeOf(const Particle& p) const {
    const float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
    return glm::mix(startSize, endSize, t);
}

void BurstEffect::reflect(Fields& f) {
    ParticleEffect::reflect(f);
    f.field("count", count, Range{0, kMaxParticles});
    f.field("upwardOnly", upwardOnly);
}

void BurstEffect::emit(float) {
    // Updates call emit() again until the duration ends, so the flag keeps this to one burst.
    if (done_) return;
    done_ = true;
    for (int i = 0; i < count; ++i) {
        glm::vec3 d = randomDirection();
        if (upwardOnly) d.y = std::abs(d.y);
        spawn(glm::vec3(0.0f), d * random(speedMin, speedMax));
    }
}

void ShowerEffect::reflect(Fields& f) {
    ParticleEffect::reflect(f);
    f.field("rate", rate, Range{0, kMaxParticles});
    f.field("radius", radius, Range{0, kMaxExtent});
    f.field("height", height, Range{-kMaxExtent, kMaxExtent});
}

void ShowerEffect::emit(float dt) {
    // A long frame owes no more than the effect can hold.
    owed_ = std::min(owed_ + rate * dt, static_cast<float>(maxParticles) + 1.0f);
    // Fractions carry over to the next tick: at 60 per second, a 0.025 s tick owes 1.5, spawns one
    // and keeps 0.5. Particles refused by a full effect are still paid off.
    while (owed_ >= 1.0f) {
        owed_ -= 1.0f;
        // The square root spreads starts evenly over the disc; without it they would crowd the
        // centre.
        const float a = random(0.0f, 6.2831853f), r = radius * std::sqrt(random(0.0f, 1.0f));
        const glm::vec3 sideways(random(-1.0f, 1.0f), 0.0f, random(-1.0f, 1.0f));
        spawn({r * std::cos(a), height, r * std::sin(a)}, sideways * random(speedMin, speedMax) * 0.3f);
    }
}

void SplashEffect::reflect(Fields& f) {
    ParticleEffect::reflect(f);
    f.field("count", count, Range{0, kMaxParticles});
    f.field("coneAngle", coneAngle, Range{0, 90});
}

void SplashEffect::emit(float) {
    if (done_) return;
    done_ = true;
    const float maxTilt = glm::radians(std::clamp(coneAngle, 0.0f, 90.0f));
    for (int i = 0; i < count; ++i) {
        // Tilt 0 is straight up along the node's own y axis; at 60 degrees the upward share is
        // 0.5.
        const float tilt = random(0.0f, maxTilt), a = random(0.0f, 6.2831853f);
        const glm::vec3 d(std::sin(tilt) * std::cos(a), std::cos(tilt), std::sin(tilt) * std::sin(a));
        spawn(glm::vec3(0.0f), d * random(speedMin, speedMax));
    }
}

}  // namespace engine

using engine::BurstEffect;
using engine::ShowerEffect;
using engine::SplashEffect;
BUMPER_COMPONENT(BurstEffect)
BUMPER_COMPONENT(ShowerEffect)
BUMPER_COMPONENT(SplashEffect)
