/*
 * Builds quads in world space for the trails, rings, particles and widgets that stand in the
 * world, and sends them off in one flush. drawEffects takes the camera's axes and position from
 * the view matrix, leaves out what is not drawn in the world, and calls one function per kind;
 * these compute the corners on the CPU and pass them to the shared sprite batch. Since node
 * transforms are already applied, the flush needs only the camera's matrix. The caller has turned
 * culling and depth writes off, so a quad shows from both sides.
 */
#include "engine/draw/private/EffectPass.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "engine/core/Node.h"
#include "engine/core/SceneRuntime.h"
#include "engine/draw/private/DrawContext.h"
#include "engine/draw/private/SpriteBatch.h"
#include "engine/draw/private/TextPictures.h"
#include "engine/draw/private/TextureCache.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/RingEffect.h"
#include "engine/render/TrailRenderer.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"

namespace engine {

namespace {

// Widgets in the world: one reference pixel is this many world units (times the node's scale).
constexpr float kWorldUnitsPerPixel = 0.01f;
// World texts are rasterised at this many texture pixels per reference pixel, for crisp edges.
constexpr float kWorldTextDetail = 2.0f;

// Makes a ribbon with one quad between each two neighbouring points, turned towards the eye and
// both narrowing and fading with age.
void addTrail(const TrailRenderer& t, glm::vec3 eye, DrawContext& context) {
    const auto& pts = t.points();
    const float half = t.width * t.widthMultiplier * 0.5f;
    if (half <= 0.0f) return;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        // The direction across the ribbon at point k, at right angles to the trail and to the line
        // to the eye. The trail's direction is taken from the neighbours on both sides, or from
        // the point itself at an end. Two quads that meet at a point get the same result, so no
        // gap opens between them.
        const auto side = [&](std::size_t k) {
            const glm::vec3 along = pts[std::min(k + 1, pts.size() - 1)].position - pts[k == 0 ? 0 : k - 1].position;
            glm::vec3 s = glm::cross(along, eye - pts[k].position);
            const float len = glm::length(s);
            // Coinciding points, or a trail running straight at the eye, give a cross product near
            // zero. The width drops to zero there, where dividing would give NaN.
            return len > 1e-6f ? s / len : glm::vec3(0);
        };
        const auto fade = [&](std::size_t k) {
            // Falls from 1 at age 0 to 0 at t.time: with a time of 2, an age of 0.5 gives 0.75.
            // The floor keeps a time of 0 from dividing by zero.
            return std::clamp(1.0f - pts[k].age / std::max(t.time, 1e-3f), 0.0f, 1.0f);
        };
        const glm::vec3 s0 = side(i) * half * fade(i), s1 = side(i + 1) * half * fade(i + 1);
        const glm::vec3 c[4] = {pts[i].position - s0, pts[i].position + s0, pts[i + 1].position + s1,
                                pts[i + 1].position - s1};
        glm::vec4 color = t.color;
        // A quad has one colour, so it takes the mean of its two ends: fades of 0.8 and 0.6
        // multiply alpha by 0.7.
        color.a *= 0.5f * (fade(i) + fade(i + 1));
        context.sprites.quad(context.white, c, {0, 0}, {1, 1}, color);
    }
}

void addRing(const RingEffect& r, DrawContext& context) {
    const glm::vec4 color = r.currentColor();
    if (color.a <= 0.0f) return;
    const glm::mat4 m = r.node().localToWorld();
    // A band wider than twice the radius closes into a disc: radius 0.2 and width 0.6 give an
    // inner edge of 0 and an outer one of 0.5.
    const float inner = std::max(0.0f, r.radius() - r.width * 0.5f), outer = r.radius() + r.width * 0.5f;
    constexpr int kSegments = 40;
    for (int s = 0; s < kSegments; ++s) {
        const float a0 = 6.2831853f * static_cast<float>(s) / kSegments,
                    a1 = 6.2831853f * static_cast<float>(s + 1) / kSegments;
        auto at = [&](float a, float radius) {
            // The ring lies flat in the node's local xz plane, lifted a little along y to stay
            // clear of a surface at the node's own height.
            return glm::vec3(m * glm::vec4(std::cos(a) * radius, 0.02f, -std::sin(a) * radius, 1.0f));
        };
        const glm::vec3 c[4] = {at(a0, inner), at(a0, outer), at(a1, outer), at(a1, inner)};
        context.sprites.quad(context.white, c, {0, 0}, {1, 1}, color);
    }
}

// Squares spanned by the camera's axes, so they face it from any direction. Positions are used as
// they stand, without the node's transform that rings and widgets get.
void addParticles(const ParticleEffect& e, glm::vec3 right, glm::vec3 up, DrawContext& context) {
    for (const ParticleEffect::Particle& p : e.particles()) {
        const float h = e.sizeOf(p) * 0.5f;
        const glm::vec3 c[4] = {p.position - right * h - up * h, p.position + right * h - up * h,
                                p.position + right * h + up * h, p.position - right * h + up * h};
        context.sprites.quad(context.white, c, {0, 0}, {1, 1}, e.colorOf(p), true);
    }
}

void addLocalQuad(const glm::mat4& m, glm::vec2 lo, glm::vec2 hi, unsigned tex, glm::vec2 uvLo, glm::vec2 uvHi,
                  glm::vec4 color, DrawContext& context) {
    const glm::vec3 c[4] = {glm::vec3(m * glm::vec4(lo.x, lo.y, 0, 1)), glm::vec3(m * glm::vec4(hi.x, lo.y, 0, 1)),
                            glm::vec3(m * glm::vec4(hi.x, hi.y, 0, 1)), glm::vec3(m * glm::vec4(lo.x, hi.y, 0, 1))};
    context.sprites.quad(tex, c, uvLo, uvHi, color);
}

void addWorldWidget(const Widget& w, DrawContext& context) {
    const glm::mat4 m = w.node().localToWorld();
    if (const auto* image = dynamic_cast<const Image*>(&w)) {
        const glm::vec2 size = w.sizeDelta * kWorldUnitsPerPixel;
        // The pivot is the point of the box that sits on the node's origin. A sizeDelta of 200 x
        // 50 is 2 x 0.5 units, and a pivot of (0.5, 0.5) puts the lower corner at (-1, -0.25).
        const glm::vec2 lo = -w.pivot * size;
        const unsigned texture =
            image->sprite.empty() ? context.white : context.textures.get(context.run.assets(), image->sprite);
        addLocalQuad(m, lo, lo + size, texture, {0, 0}, {1, 1}, image->color, context);
    } else if (const auto* t = dynamic_cast<const Text*>(&w)) {
        const int px = static_cast<int>(std::lround(static_cast<float>(t->fontSize) * kWorldTextDetail));
        const TextAlign align = parseTextAlign(t->alignment);
        // The wrap width is 0 whatever the box, so a long text can run out past it, unlike on a
        // canvas.
        const TextPictures::Entry* e = context.texts.get(context.run.text(), t->text, px, 0, align);
        if (!e) return;
        // Undoes the extra detail of the raster: a font size of 24 is drawn at 48 pixels, and a
        // picture 96 pixels wide becomes 0.48 units.
        const glm::vec2 size = glm::vec2(e->size) / kWorldTextDetail * kWorldUnitsPerPixel;
        const glm::vec2 box = w.sizeDelta * kWorldUnitsPerPixel;
        const glm::vec2 boxLo = -w.pivot * box;
        glm::vec2 lo(0.0f, boxLo.y + (box.y - size.y) * 0.5f);
        lo.x = align == TextAlign::Left    ? boxLo.x
               : align == TextAlign::Right ? boxLo.x + box.x - size.x
                                           : boxLo.x + (box.x - size.x) * 0.5f;
        addLocalQuad(m, lo, lo + size, e->texture, {0, 1}, {1, 0}, t->color, context);
    }
}

}  // namespace

void drawEffects(const glm::mat4& view, const glm::mat4& viewProj, const std::vector<const Node*>& canvasNodes,
                 DrawContext& context) {
    // Camera right and up in world space, for quads that face the camera.
    const glm::vec3 right(view[0][0], view[1][0], view[2][0]);
    // Both axes are rows of the view's rotation, whose inverse is its transpose; glm indexes the
    // column first, so a row is read across the columns.
    const glm::vec3 up(view[0][1], view[1][1], view[2][1]);
    // The last column of the inverse view is where the view's origin lies in the world, which is
    // the camera's position.
    const glm::vec3 eye = glm::vec3(glm::inverse(view)[3]);
    const RenderWorld& world = context.run.renderWorld();
    const auto drawn = [&](const Component& c) { return RenderWorld::drawnInWorld(c.node(), canvasNodes); };
    // One point makes no segment, so shorter trails are skipped before the node is looked at.
    for (const TrailRenderer* t : world.trails)
        if (t->points().size() >= 2 && drawn(*t)) addTrail(*t, eye, context);
    for (const RingEffect* r : world.rings)
        if (drawn(*r)) addRing(*r, context);
    for (const ParticleEffect* e : world.particles)
        if (!e->particles().empty() && drawn(*e)) addParticles(*e, right, up, context);
    for (const Widget* w : world.widgets)
        if (drawn(*w)) addWorldWidget(*w, context);
    context.sprites.flush(viewProj, FrameCapture::Pass::Sprites, context);
}

}  // namespace engine
