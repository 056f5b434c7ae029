#pragma once

#include "engine/draw/Renderer.h"

namespace engine {

struct FrameCapture;
class SceneRuntime;
class SpriteBatch;
class TextPictures;
class TextureCache;

// What the passes of a frame share.
struct DrawContext {
    SceneRuntime& run;  // the render world, the texts' rasterizer and the assets' pictures
    unsigned white;     // a 1 x 1 white picture: what plain colours are drawn with
    TextureCache& textures;
    TextPictures& texts;
    SpriteBatch& sprites;
    Renderer::Stats& stats;
    FrameCapture* capture;  // null unless the frame is being captured
};

}  // namespace engine
