#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

class Assets;

// Pictures by resource path ("art/Textures/car1" is the PNG file art/Textures/car1.png under an
// asset folder), loaded on first use and kept as GL textures while they are drawn; one not drawn
// for a while is let go (the title, the countdown's pictures) and loaded again when next drawn.
// A missing or broken picture gives one error line and draws as the fallback (plain white).
// Needs a current GL context.
class TextureCache {
public:
    TextureCache() = default;
    ~TextureCache() { clear(); }
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    unsigned get(const Assets& assets, std::string_view path);
    // Lets go of the pictures not drawn in the last frames.
    void endFrame();
    std::size_t loaded() const { return textures_.size(); }
    void setFallback(unsigned texture) { fallback_ = texture; }
    void clear();

    // A texture from RGBA rows. Pictures loaded by path have their rows turned so that texture
    // coordinate (0, 0) is the picture's bottom left, as meshes expect; raw uploads keep them.
    static unsigned upload(int width, int height, const std::uint8_t* rgba, bool smooth);

private:
    struct Entry {
        unsigned texture;
        std::uint64_t lastUsed;
    };
    std::unordered_map<std::string, Entry> textures_;
    std::uint64_t frame_ = 0;
    std::set<std::string, std::less<>> missing_;
    unsigned fallback_ = 0;
};

}  // namespace engine
