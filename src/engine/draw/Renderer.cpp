/*
 * Runs one frame from start to finish: it waits for the last frame's fence, then hands one
 * DrawContext with the shared caches, sprite batch and counters to the mesh, effect and canvas
 * passes in turn. The GL state the passes rely on is set here between them, so their order and the
 * depth, cull and blend switches belong together. Without a main camera the screen is cleared and
 * the canvases are still drawn. Until init has succeeded, draw and finish return without touching
 * GL.
 */
#include "engine/draw/Renderer.h"

#include "engine/core/Node.h"
#include "engine/core/SceneRuntime.h"
#include "engine/draw/FrameCapture.h"
#include "engine/draw/private/CanvasPass.h"
#include "engine/draw/private/DrawContext.h"
#include "engine/draw/private/EffectPass.h"
#include "engine/draw/private/Gl.h"
#include "engine/draw/private/MeshPass.h"
#include "engine/draw/private/SpriteBatch.h"
#include "engine/draw/private/TextPictures.h"
#include "engine/draw/private/TextureCache.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/PngFile.h"
#include "engine/render/RenderWorld.h"
#include "engine/widgets/Canvas.h"

namespace engine {

struct Renderer::Impl {
    TextureCache textures;
    TextPictures texts;
    GLuint white = 0;
    SpriteBatch sprites;
    MeshPass meshes;
    GLsync lastFrame = nullptr;

    // The context must still be current here. A renderer that never drew has a null fence, which
    // glDeleteSync ignores.
    ~Impl() {
        glDeleteSync(lastFrame);
        textures.clear();
        glDeleteTextures(1, &white);
    }

    // One frame in flight at most. Software GL would otherwise queue frames while the game runs
    // ahead, each holding its binned triangles (over 20 MB more at 1280 x 720 without vsync),
    // and the picture would lag the input by as many frames.
    void waitForLastFrame() {
        if (!lastFrame) return;
        // The flush bit makes sure the fence itself reaches the GPU, without which the wait could
        // run to its limit. The result is not looked at: after a timeout the fence is dropped and
        // the new frame goes ahead.
        glClientWaitSync(lastFrame, GL_SYNC_FLUSH_COMMANDS_BIT, gl::kLongestSyncWaitNs);
        glDeleteSync(lastFrame);
        lastFrame = nullptr;
    }

    bool init() {
        const std::uint8_t pixel[4] = {255, 255, 255, 255};
        white = TextureCache::upload(1, 1, pixel, false);
        textures.setFallback(white);
        const bool meshesOk = meshes.init();
        const bool spritesOk = sprites.init(white);
        return meshesOk && spritesOk;
    }
};

Renderer::Renderer() = default;
// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
Renderer::~Renderer() = default;

bool Renderer::init() {
    impl_ = std::make_unique<Impl>();
    if (!impl_->init()) {
        impl_.reset();
        return false;
    }
    return true;
}

void Renderer::draw(SceneRuntime& run, glm::ivec2 size) {
    // A zero height would also make the aspect ratio below divide by zero.
    if (!impl_ || size.x <= 0 || size.y <= 0) return;
    Impl& r = *impl_;
    r.waitForLastFrame();
    stats_ = {};
    if (capture_) capture_->clear();
    DrawContext context{run, r.white, r.textures, r.texts, r.sprites, stats_, capture_};
    const glm::vec2 screen(size);
    const std::vector<Canvas*> canvases = canvasesInOrder(run.renderWorld());
    // The mesh and effect passes leave out what hangs under these nodes.
    std::vector<const Node*> canvasNodes;
    for (const Canvas* c : canvases) canvasNodes.push_back(&c->node());

    Camera* camera = Camera::main(run.renderWorld());
    const glm::vec4 clear = camera ? camera->clearColor : glm::vec4(0.1f, 0.1f, 0.12f, 1.0f);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // the camera's view is mirrored (see Camera::viewMatrix)
    glDisable(GL_BLEND);
    // glClear writes depth only while the depth mask is on, so this comes before the clears, the
    // shadow map's included.
    glDepthMask(GL_TRUE);

    if (camera) {
        const glm::mat4 view = camera->viewMatrix();
        const glm::mat4 viewProj = camera->projectionMatrix(screen.x / screen.y) * view;
        // Fills the item lists that drawShadowMap and draw read, so it must run before both.
        r.meshes.collect(canvasNodes, camera->node().position(), context);
        const Light* light = Light::main(run.renderWorld());
        const bool shadows = light && light->shadows && r.meshes.hasShadowMap();
        glm::mat4 lightViewProj(1.0f);
        if (shadows) {
            lightViewProj = MeshPass::shadowMatrix(*light, *camera);
            r.meshes.drawShadowMap(lightViewProj, context);
        }
        // The shadow pass leaves its own viewport set, so the screen's is set after it.
        glViewport(0, 0, size.x, size.y);
        glClearColor(clear.r, clear.g, clear.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        r.meshes.draw(viewProj, lightViewProj, light, shadows, context);
        // Effects are tested against the meshes' depth but write none, so one sprite cannot hide
        // another that is blended later.
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        drawEffects(view, viewProj, canvasNodes, context);
        glDepthMask(GL_TRUE);
    } else {
        glViewport(0, 0, size.x, size.y);
        glClearColor(clear.r, clear.g, clear.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    drawCanvases(canvases, screen, run.time(), context);
    glEnable(GL_DEPTH_TEST);
    r.texts.endFrame();
    r.textures.endFrame();
    // Signalled once the GPU has completed the commands of this frame; the next draw waits on it.
    r.lastFrame = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

void Renderer::finish() const {
    if (impl_) glFinish();
}

// Four bytes a pixel: 2 x 3 pixels give 24 bytes. Without a successful init they are all zero.
std::vector<std::uint8_t> Renderer::readPixels(glm::ivec2 size, bool bottomRowFirst) const {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * 4);
    if (!impl_ || rgba.empty()) return rgba;
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (!bottomRowFirst) flipRows(rgba, size.x, size.y);
    return rgba;
}

}  // namespace engine
