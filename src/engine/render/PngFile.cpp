#include "engine/render/PngFile.h"

#include "engine/render/SurfacePicture.h"

#include <algorithm>

#include <SDL.h>
#include <SDL_image.h>

namespace engine {

bool savePng(const std::filesystem::path& file, const Picture& p) {
    if (p.width <= 0 || p.height <= 0 || p.rgba.size() < static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4)
        return false;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(p.rgba.data()), p.width, p.height, 32, p.width * 4,
                                                        SDL_PIXELFORMAT_ABGR8888);
    if (!s) return false;
    const bool ok = IMG_SavePNG(s, file.string().c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

Picture pictureFromSurface(SDL_Surface* surface) {
    Picture p;
    SDL_Surface* s = surface ? SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ABGR8888, 0) : nullptr;
    if (surface) SDL_FreeSurface(surface);
    if (!s) return p;
    p.width = s->w;
    p.height = s->h;
    p.rgba.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4);
    SDL_LockSurface(s);
    for (int y = 0; y < p.height; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
        std::copy(row, row + p.width * 4, p.rgba.begin() + static_cast<std::ptrdiff_t>(y) * p.width * 4);
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return p;
}

void flipRows(std::vector<std::uint8_t>& rgba, int width, int height) {
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(rgba.begin() + static_cast<std::ptrdiff_t>(y * row), rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                         rgba.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * row));
}

Picture loadPng(const std::filesystem::path& file) { return pictureFromSurface(IMG_Load(file.string().c_str())); }

}  // namespace engine
