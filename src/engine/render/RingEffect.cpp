/*
 * Turns elapsed time into the radius and fading colour of a ring. onUpdate only adds up time;
 * radius() and currentColor() work from progress() on each call, and the ring stays joined to the
 * render world's rings from onEnable to onDisable.
 */
#include "engine/render/RingEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/core/SceneRuntime.h"
#include "engine/render/RenderWorld.h"

namespace engine {

float RingEffect::progress() const {
    // Avoids dividing by zero: a ring without a duration counts as finished, so its alpha is 0.
    if (duration <= 0.0f) return 1.0f;
    const float t = elapsed_ / duration;
    return loop ? t - std::floor(t) : std::min(t, 1.0f);
}

float RingEffect::radius() const {
    // Fast at first, slowing down, like a wave.
    const float t = progress();
    // Halfway through, 1 - 0.5 * 0.5 = 0.75 of the growth is done: radius 1.925 with the default
    // radii.
    return startRadius + (endRadius - startRadius) * (1.0f - (1.0f - t) * (1.0f - t));
}

glm::vec4 RingEffect::currentColor() const {
    glm::vec4 c = color;
    c.a *= 1.0f - progress();
    return c;
}

void RingEffect::reflect(Fields& f) {
    f.field("duration", duration);
    f.field("startRadius", startRadius);
    f.field("endRadius", endRadius);
    f.field("width", width);
    f.field("color", color);
    f.field("loop", loop);
}

void RingEffect::onEnable() { runtime()->renderWorld().rings.join(*this); }

void RingEffect::onUpdate(float dt) { elapsed_ += dt; }

void RingEffect::onDisable() { runtime()->renderWorld().rings.leave(*this); }

}  // namespace engine

using engine::RingEffect;
BUMPER_COMPONENT(RingEffect)
