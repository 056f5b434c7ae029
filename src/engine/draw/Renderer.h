#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

namespace engine {

struct FrameCapture;
class SceneRuntime;

// Draws what the render world holds (RenderWorld.h) with the main camera, pass by pass: generated
// meshes lit by the sun with shadows (MeshPass), trails, rings, particles and widgets in the world
// such as car labels (EffectPass), and the screen-space canvases on top (CanvasPass). Needs a
// current OpenGL 3.3 core context for its whole life; headless runs never make one.
class Renderer {
public:
    struct Stats {
        int drawCalls = 0;
        int triangles = 0;
    };

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Compiles the shaders; false (after one error line) when the context cannot do it.
    bool init();
    // The render world of the run, its texts and pictures.
    void draw(SceneRuntime& run, glm::ivec2 drawableSize);
    // The picture in the back buffer as RGBA rows, top row first (or bottom first, as GL keeps
    // them). Read before the swap.
    std::vector<std::uint8_t> readPixels(glm::ivec2 size, bool bottomRowFirst = false) const;
    const Stats& stats() const { return stats_; }
    // Each frame from now on lists its draw calls into `into` (emptied first); null stops.
    void capture(FrameCapture* into) { capture_ = into; }
    // Waits until the GPU has drawn everything asked of it (for timing).
    void finish() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Stats stats_;
    FrameCapture* capture_ = nullptr;
};

}  // namespace engine
