#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include <glm/vec2.hpp>

#include "engine/render/TextRasterizer.h"

namespace engine {

// Texts as GL textures, one per text, size, wrap width and alignment, made on first use and let
// go once unused for a while. Needs a current GL context.
class TextPictures {
public:
    struct Entry {
        unsigned texture = 0;
        glm::ivec2 size{0};
        std::uint64_t lastUsed = 0;
    };

    TextPictures() = default;
    ~TextPictures();
    TextPictures(const TextPictures&) = delete;
    TextPictures& operator=(const TextPictures&) = delete;

    // The picture of a text, or null for an empty text or one the font cannot draw.
    const Entry* get(TextRasterizer& rasterizer, const std::string& text, int pixelSize, int wrapWidth,
                     TextAlign align);
    // Lets go of the pictures unused for the last frames.
    void endFrame();

private:
    std::unordered_map<std::string, Entry> entries_;
    std::uint64_t frame_ = 0;
};

}  // namespace engine
