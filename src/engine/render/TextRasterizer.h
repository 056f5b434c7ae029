#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/render/PngFile.h"

namespace engine {

enum class TextAlign { Left, Center, Right };
TextAlign parseTextAlign(const std::string& name);  // "left", "center", "right"; else center

// Turns UTF-8 text into pictures with SDL_ttf and a CJK font (the file named by BUMPER_FONT, else
// fontconfig's sans-serif font for simplified Chinese: see findFont), so the game's Chinese texts
// have every glyph. Opened on first use; without a font it logs one line and draws nothing. One per run,
// owned by the platform.
class TextRasterizer {
public:
    TextRasterizer() = default;
    ~TextRasterizer() { shutdown(); }
    TextRasterizer(const TextRasterizer&) = delete;
    TextRasterizer& operator=(const TextRasterizer&) = delete;

    bool available();
    // White glyphs on transparent pixels, tinted when drawn. wrapWidth 0: one line per line
    // break; otherwise lines wrap at that many pixels.
    Picture render(const std::string& text, int pixelSize, int wrapWidth, TextAlign align);
    glm::ivec2 measure(const std::string& text, int pixelSize);
    // The characters of `text` the font has no glyph for (line breaks aside); all of them
    // when there is no font.
    std::u32string missingGlyphs(const std::string& text);
    // Closes the fonts and SDL_ttf; the next use opens them again.
    void shutdown();

private:
    struct Impl;
    Impl* impl_ = nullptr;
    bool failed_ = false;
};

}  // namespace engine
