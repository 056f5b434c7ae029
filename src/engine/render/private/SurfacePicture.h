#pragma once

#include "engine/render/PngFile.h"

struct SDL_Surface;

namespace engine {

// Copies an SDL surface of any format into RGBA rows and frees it. Null gives an empty picture.
Picture pictureFromSurface(SDL_Surface* surface);

}  // namespace engine
