#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

// Pictures by resource path ("art/Textures/car1" is the PNG file art/Textures/car1.png under an
// asset folder), loaded on first use and kept as GL textures. A missing or broken picture gives
// one error line and draws as the fallback (plain white). Needs a current GL context.
class TextureCache {
public:
    TextureCache() = default;
    ~TextureCache() { clear(); }
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    unsigned get(std::string_view path);
    void setFallback(unsigned texture) { fallback_ = texture; }
    void clear();

    // A texture from RGBA rows. Pictures loaded by path have their rows turned so that texture
    // coordinate (0, 0) is the picture's bottom left, as meshes expect; raw uploads keep them.
    static unsigned upload(int width, int height, const std::uint8_t* rgba, bool smooth);

private:
    std::unordered_map<std::string, unsigned> textures_;
    std::set<std::string, std::less<>> missing_;
    unsigned fallback_ = 0;
};

}  // namespace engine
