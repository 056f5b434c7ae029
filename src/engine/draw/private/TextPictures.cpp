/*
 * Keeps rendered texts as textures, so a text shown frame after frame is rasterized and uploaded
 * once. Each get marks its entry with the current frame, and endFrame drops entries left unmarked
 * too long, then moves the frame on.
 */
#include "engine/draw/private/TextPictures.h"

#include "engine/draw/private/Gl.h"
#include "engine/draw/private/TextureCache.h"

namespace engine {

namespace {
// Text pictures unused for this many frames are let go.
constexpr std::uint64_t kKeepFrames = 120;
}  // namespace

TextPictures::~TextPictures() {
    for (auto& [key, e] : entries_) glDeleteTextures(1, &e.texture);
}

const TextPictures::Entry* TextPictures::get(TextRasterizer& rasterizer, const std::string& text, int px, int wrap,
                                             TextAlign align) {
    if (text.empty()) return nullptr;
    // The text comes last, so a '|' inside it cannot be mistaken for a separator: "24|300|0|a|b"
    // has one reading.
    std::string key =
        std::to_string(px) + '|' + std::to_string(wrap) + '|' + std::to_string(static_cast<int>(align)) + '|' + text;
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        const Picture bitmap = rasterizer.render(text, px, wrap, align);
        Entry e;
        // A text that renders to nothing is stored with texture 0, so it is not rendered again on
        // each request.
        if (bitmap.width > 0) {
            e.texture = TextureCache::upload(bitmap.width, bitmap.height, bitmap.rgba.data(), true);
            e.size = {bitmap.width, bitmap.height};
        }
        it = entries_.emplace(std::move(key), e).first;
    }
    it->second.lastUsed = frame_;
    return it->second.texture ? &it->second : nullptr;
}

void TextPictures::endFrame() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // An entry last used in frame 10 survives the end of frame 130 and goes at the end of
        // frame 131.
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            glDeleteTextures(1, &it->second.texture);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    ++frame_;
}

}  // namespace engine
