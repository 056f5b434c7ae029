/*
 * Turns the laid out widgets of each canvas into textured quads in screen pixels and flushes them
 * canvas by canvas. addCanvas walks the nodes that layoutCanvas returns and the components on
 * each; addText and addField fetch pictures of their strings from the text cache, and all of them
 * end in addQuad, which hands the corners to the shared sprite batch. Nothing is sorted here and
 * the caller has turned the depth test off, so the order in which quads are added is what layers
 * them.
 */
#include "engine/draw/private/CanvasPass.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Node.h"
#include "engine/core/SceneRuntime.h"
#include "engine/draw/private/DrawContext.h"
#include "engine/draw/private/SpriteBatch.h"
#include "engine/draw/private/TextPictures.h"
#include "engine/draw/private/TextureCache.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/Text.h"

namespace engine {

namespace {

// Corners go round from the lower left through the lower right and upper right to the upper left.
// Their z of 0 lies within the -1 to 1 range of the projection in drawCanvases.
void addQuad(const Rect& r, unsigned tex, glm::vec2 uvLo, glm::vec2 uvHi, glm::vec4 color, DrawContext& context) {
    const glm::vec3 c[4] = {
        {r.min.x, r.min.y, 0}, {r.max().x, r.min.y, 0}, {r.max().x, r.max().y, 0}, {r.min.x, r.max().y, 0}};
    context.sprites.quad(tex, c, uvLo, uvHi, color);
}

// A text inside a rectangle: wrapped to its width, aligned across it, centred down it. Returns
// the right edge of the ink (for the caret).
float addText(const std::string& s, const Rect& r, float px, TextAlign align, glm::vec4 color, DrawContext& context) {
    // A very small scale could round to 0, so the size is kept at one pixel or more.
    const int pixels = std::max(1, static_cast<int>(std::lround(px)));
    const int wrap = static_cast<int>(r.size.x);
    const glm::ivec2 natural = context.run.text().measure(s, pixels);
    // Only a text wider than its rectangle gets a wrap width. In a rectangle 200 wide, a text
    // measuring 250 is passed 200 and one measuring 150 is passed 0.
    const TextPictures::Entry* e =
        context.texts.get(context.run.text(), s, pixels, natural.x > wrap && wrap > 0 ? wrap : 0, align);
    // With no picture there is no ink, so the caret's place is the left edge, the right edge or
    // the centre, by alignment.
    if (!e) return align == TextAlign::Left ? r.min.x : align == TextAlign::Right ? r.max().x : r.center().x;
    const glm::vec2 size(e->size);
    // Rounded so that the picture's texels fall on whole pixels. A picture 20 high in a rectangle
    // 50 high that starts at y 100 is placed at 115.
    glm::vec2 lo(0.0f, std::round(r.min.y + (r.size.y - size.y) * 0.5f));
    lo.x = std::round(align == TextAlign::Left    ? r.min.x
                      : align == TextAlign::Right ? r.max().x - size.x
                                                  : r.min.x + (r.size.x - size.x) * 0.5f);
    // v runs the other way from the images in addCanvas, which puts the picture's first row at the
    // top.
    addQuad({lo, size}, e->texture, {0, 1}, {1, 0}, color, context);
    return lo.x + size.x;
}

void addField(const InputField& f, const LaidOutNode& laid, double now, DrawContext& context) {
    const float px = static_cast<float>(f.fontSize) * laid.scale.y;
    const float margin = 10.0f * laid.scale.x;
    // The margin is taken from both sides: at a scale of 1.5 it is 15 pixels, and a field 200 wide
    // leaves 170 for its text.
    const Rect inner{laid.rect.min + glm::vec2(margin, 0), laid.rect.size - glm::vec2(2 * margin, 0)};
    const TextAlign align = parseTextAlign(f.alignment);
    const bool empty = f.text().empty() && f.composition().empty();
    const std::string shown = empty ? f.placeholder : f.text() + f.composition();
    const float end = addText(shown, inner, px, align, empty ? f.placeholderColor : f.textColor, context);
    // A placeholder is not typed text, so in an empty, left aligned field the caret stands before
    // it. Other alignments keep the placeholder's right edge.
    const float textEnd = empty ? (align == TextAlign::Left ? inner.min.x : end) : end;
    if (!f.composition().empty()) {
        // The input method's text in progress is underlined.
        const float w =
            static_cast<float>(context.run.text().measure(f.composition(), static_cast<int>(std::lround(px))).x);
        // The composition is the tail of the string just drawn, so its underline ends at textEnd
        // and reaches back by the composition's own width.
        addQuad({{textEnd - w, inner.center().y - px * 0.55f}, {w, std::max(1.0f, px * 0.06f)}}, context.white, {0, 0},
                {1, 1}, f.textColor, context);
    }
    if (f.caretVisible(now)) {
        const float h = px * 1.1f;
        addQuad({{textEnd + 1.0f, inner.center().y - h * 0.5f}, {std::max(1.0f, px * 0.07f), h}}, context.white, {0, 0},
                {1, 1}, f.textColor, context);
    }
}

void addCanvas(const Canvas& canvas, glm::vec2 screen, double now, DrawContext& context) {
    for (const LaidOutNode& laid : layoutCanvas(canvas, screen)) {
        const Node& node = *laid.node;
        // A held button tints the enabled images on its own node; texts and fields there keep
        // their colours.
        const Button* button = node.getComponent<Button>();
        for (const auto& component : node.components()) {
            if (!component->enabled()) continue;
            if (const auto* image = dynamic_cast<const Image*>(component.get())) {
                glm::vec4 color = image->color;
                if (button && button->pressed()) color *= button->pressedTint;
                addQuad(
                    laid.rect,
                    image->sprite.empty() ? context.white : context.textures.get(context.run.assets(), image->sprite),
                    {0, 0}, {1, 1}, color, context);
            } else if (const auto* t = dynamic_cast<const Text*>(component.get())) {
                addText(t->text, laid.rect, static_cast<float>(t->fontSize) * laid.scale.y,
                        parseTextAlign(t->alignment), t->color, context);
            } else if (const auto* field = dynamic_cast<const InputField*>(component.get())) {
                addField(*field, laid, now, context);
            }
        }
    }
}

}  // namespace

void drawCanvases(const std::vector<Canvas*>& canvases, glm::vec2 screen, double now, DrawContext& context) {
    // One unit is one pixel, with the origin in the lower left corner and y upwards.
    const glm::mat4 ortho = glm::ortho(0.0f, screen.x, 0.0f, screen.y, -1.0f, 1.0f);
    for (const Canvas* canvas : canvases) {
        addCanvas(*canvas, screen, now, context);
        // Flushed once per canvas, so that everything on a later canvas is drawn after all of an
        // earlier one.
        context.sprites.flush(ortho, FrameCapture::Pass::Canvas, context);
    }
}

}  // namespace engine
