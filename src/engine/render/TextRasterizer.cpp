/*
 * Draws and measures UTF-8 text through SDL_ttf with a single font face. Rendering, measuring and
 * the glyph check first go through available(), which finds and opens the font on first use, then
 * ask Impl::font() for the face at the wanted size. That face is shared and resized in place, so a
 * pointer from font() keeps its size only until the next call with another one. shutdown()
 * releases everything, and a later call opens the font again.
 */
#include "engine/render/TextRasterizer.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>

#include <SDL.h>
#include <SDL_ttf.h>

#include "engine/core/Log.h"
#include "engine/core/Utf8.h"
#include "engine/render/FontLookup.h"
#include "engine/render/private/SurfacePicture.h"

namespace engine {

namespace {

constexpr int kMinPixels = 4;
constexpr int kMaxPixels = 256;

}  // namespace

TextAlign parseTextAlign(const std::string& name) {
    if (name == "left") return TextAlign::Left;
    if (name == "right") return TextAlign::Right;
    return TextAlign::Center;
}

struct TextRasterizer::Impl {
    FontFile file;
    // One open font for every size: each open face of the CJK font holds about 2 MB (its tables,
    // the hinter's data), and the game draws its texts at half a dozen sizes.
    TTF_Font* face = nullptr;
    int size = 0;
    // Sizes of the texts measured lately, by size and text: the canvas measures its texts every
    // frame, and a change of size empties SDL_ttf's glyph cache.
    std::unordered_map<std::string, glm::ivec2> measured;

    TTF_Font* font(int px) {
        // Sizes outside 4 to 256 are drawn at the nearest limit: a request for 300 gives 256.
        px = std::clamp(px, kMinPixels, kMaxPixels);
        if (!face) {
            face = TTF_OpenFontIndex(file.path.c_str(), px, file.face);
            if (!face) return nullptr;
            TTF_SetFontHinting(face, TTF_HINTING_LIGHT);
            size = px;
        }
        // If resizing fails, `size` keeps the old value and the caller gets null instead of a face
        // at the wrong size.
        if (px != size && TTF_SetFontSize(face, px) == 0) size = px;
        return px == size ? face : nullptr;
    }
};

bool TextRasterizer::available() {
    if (impl_) return true;
    if (failed_) return false;
    // Set before the attempt so that each early return below leaves it set: later calls then give
    // up at once, without searching or logging again.
    failed_ = true;
    const FontFile file = findFont();
    if (!file.found()) {
        log::error("text: no CJK font found (install fonts-wqy-microhei or set BUMPER_FONT); texts are not drawn");
        return false;
    }
    if (TTF_Init() != 0) {
        log::error(std::string("text: SDL_ttf cannot start: ") + TTF_GetError());
        return false;
    }
    auto impl = std::make_unique<Impl>();
    impl->file = file;
    if (!impl->font(24)) {
        log::error(file.path + ": cannot open the font: " + TTF_GetError());
        TTF_Quit();
        return false;
    }
    // From here the object is held by a raw pointer, which shutdown() deletes.
    impl_ = impl.release();
    failed_ = false;
    return true;
}

Picture TextRasterizer::render(const std::string& text, int pixelSize, int wrapWidth, TextAlign align) {
    if (text.empty() || !available()) return {};
    TTF_Font* font = impl_->font(pixelSize);
    if (!font) return {};
    TTF_SetFontWrappedAlign(font, align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                  : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                              : TTF_WRAPPED_ALIGN_CENTER);
    const SDL_Color white{255, 255, 255, 255};
    // The clamp matters because a negative width would become a huge unsigned one; at 0 SDL_ttf
    // breaks lines only at newlines.
    return pictureFromSurface(
        TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), white, static_cast<Uint32>(std::max(0, wrapWidth))));
}

std::u32string TextRasterizer::missingGlyphs(const std::string& text) {
    std::u32string missing;
    TTF_Font* font = available() ? impl_->font(24) : nullptr;
    // Without a font, every character but the newline counts as missing.
    for (char32_t c : utf8::decode(text))
        if (c != U'\n' && (!font || !TTF_GlyphIsProvided32(font, static_cast<Uint32>(c)))) missing.push_back(c);
    return missing;
}

glm::ivec2 TextRasterizer::measure(const std::string& text, int pixelSize) {
    if (text.empty() || !available()) return {0, 0};
    constexpr std::size_t kMostMeasured = 1024;  // a clock's texts come and go
    // The separator keeps size and text apart: without it, size 2 with "4x" and size 24 with "x"
    // would share the key "24x".
    std::string key = std::to_string(pixelSize) + '|' + text;
    if (auto it = impl_->measured.find(key); it != impl_->measured.end()) return it->second;
    TTF_Font* font = impl_->font(pixelSize);
    int w = 0, h = 0;
    if (!font || TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return {0, 0};
    // A full cache is emptied whole, and texts still in use are measured again on their next call.
    if (impl_->measured.size() >= kMostMeasured) impl_->measured.clear();
    impl_->measured.emplace(std::move(key), glm::ivec2(w, h));
    return {w, h};
}

void TextRasterizer::shutdown() {
    if (!impl_) return;
    // The face has to be closed while SDL_ttf is still running, so TTF_Quit comes last.
    if (impl_->face) TTF_CloseFont(impl_->face);
    delete impl_;
    impl_ = nullptr;
    failed_ = false;
    TTF_Quit();
}

}  // namespace engine
