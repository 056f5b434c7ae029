/*
 * Loads PNG pictures by path and keeps them as textures, handing out the fallback texture for
 * those that cannot be found or read. A get marks its picture as used in the current frame;
 * endFrame deletes those unused for too long and moves the frame on. Callers should therefore ask
 * again each frame rather than hold on to an id.
 */
#include "engine/draw/private/TextureCache.h"

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/draw/private/Gl.h"
#include "engine/render/PngFile.h"

namespace engine {

namespace {
// Ten seconds at sixty frames a second: what the match shows again soon stays.
constexpr std::uint64_t kKeepFrames = 600;
}  // namespace

unsigned TextureCache::upload(int width, int height, const std::uint8_t* rgba, bool smooth) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // Only level 0 is uploaded, and GL's default minifying filter expects mipmaps, so without this
    // the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
    // Keeps smooth filtering at an edge from blending in texels of the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

unsigned TextureCache::get(const Assets& assets, std::string_view path) {
    if (auto it = textures_.find(std::string(path)); it != textures_.end()) {
        it->second.lastUsed = frame_;
        return it->second.texture;
    }
    // A path that failed is neither looked up nor logged again until clear.
    if (missing_.count(path)) return fallback_;
    const auto file = assets.locate(path, ".png");
    if (!file) {
        log::error(std::string(path) + ": picture not found");
        missing_.emplace(path);
        return fallback_;
    }
    std::string problem;
    Picture picture = loadPng(*file, &problem, true);
    if (picture.width == 0) {
        log::error(std::string(path) + ": not a readable PNG picture (" + problem + ")");
        missing_.emplace(path);
        return fallback_;
    }
    const unsigned t = upload(picture.width, picture.height, picture.rgba.data(), true);
    textures_.emplace(std::string(path), Entry{t, frame_});
    return t;
}

void TextureCache::endFrame() {
    std::erase_if(textures_, [&](const auto& entry) {
        // With a last use in frame 0, a picture is kept through the end of frame 600 and deleted
        // at the end of frame 601.
        if (frame_ - entry.second.lastUsed <= kKeepFrames) return false;
        glDeleteTextures(1, &entry.second.texture);
        return true;
    });
    ++frame_;
}

void TextureCache::clear() {
    for (auto& [path, e] : textures_) {
        const GLuint id = e.texture;
        glDeleteTextures(1, &id);
    }
    textures_.clear();
    // Failed paths are forgotten too, so the next get tries the file again.
    missing_.clear();
}

}  // namespace engine
