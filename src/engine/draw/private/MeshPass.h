#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/common.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/draw/FrameCapture.h"

namespace engine {

class Camera;
class Light;
class Node;
struct DrawContext;
struct MeshData;

// The live mesh renderers, lit by the sun with its shadow map: the casters into the shadow map
// first, then the opaque meshes in instanced groups near to far, then the transparent ones far
// to near. Needs a current GL context.
class MeshPass {
public:
    MeshPass() = default;
    ~MeshPass();
    MeshPass(const MeshPass&) = delete;
    MeshPass& operator=(const MeshPass&) = delete;

    // Compiles one mesh shader and makes the shadow map; false (after one error line) when the
    // shader does not build. Without a shadow map (one line) meshes are drawn without shadows.
    bool init();
    bool hasShadowMap() const { return shadowMaps_[1].fbo != 0; }

    // Gathers what the camera at `eye` sees of the world this frame (nodes under these canvas
    // nodes aside).
    void collect(const std::vector<const Node*>& canvasNodes, glm::vec3 eye, DrawContext& context);
    // The sun's view of the square of ground around where the camera looks.
    static glm::mat4 shadowMatrix(const Light& light, const Camera& camera);
    // Draws this frame's shadow map. The meshes are lit by the last frame's, when there is one:
    // software GL would otherwise draw nothing else until this one is done, and a frame's lag is
    // a fraction of a texel for a car at full speed.
    void drawShadowMap(const glm::mat4& lightViewProj, DrawContext& context);
    void draw(const glm::mat4& viewProj, const glm::mat4& lightViewProj, const Light* light, bool shadows,
              DrawContext& context);

private:
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ebo = 0;
        int indexCount = 0;
        glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};  // of its vertices, in the mesh's own space
        // The mesh it was made from; once it is gone the buffers go too.
        std::weak_ptr<const MeshData> source;
    };
    struct Instance {
        glm::mat4 model;
        glm::vec4 color;
    };
    struct Item {
        const GpuMesh* mesh;
        unsigned texture;
        bool castShadows;
        bool receiveShadows;
        int drawOrder;
        Instance instance;
        float depth;  // distance to the camera: opaque groups near to far, transparent ones far to near
    };

    const GpuMesh* upload(const std::shared_ptr<const MeshData>& data);
    void forgetUnusedMeshes();
    void bindInstances(const GpuMesh& mesh, std::size_t first);
    static void record(const Item& item, FrameCapture::Pass pass, const glm::mat4& viewProj,
                       const std::vector<Instance>& data, std::size_t first, std::size_t count, FrameCapture& capture);
    static bool sameGroup(const Item& a, const Item& b);
    static void sortOpaque(std::vector<Item>& items);
    // `pass` and `viewProj` only name the calls for a frame capture.
    void drawItems(const std::vector<Item>& items, FrameCapture::Pass pass, const glm::mat4& viewProj, bool shadows,
                   DrawContext& context);

    // A shader compiled the first time something is drawn with it: software GL takes a while
    // over each, and a frame needs only some of them. One that does not build is not tried again.
    struct Program {
        unsigned id = 0;
        bool tried = false;
        std::uint64_t uniformsFor = 0;  // the draw whose views and light it was last given
    };
    // What each mesh shader is given, once per draw, before its first call.
    struct Uniforms {
        glm::mat4 viewProj, lightViewProj;
        glm::vec3 lightDir, lightColor, ambient;
    };

    // The mesh shader by textured and shadows, built if need be and in use with this draw's
    // uniforms; 0 when it does not build.
    unsigned useMeshProgram(bool textured, bool shadows);
    unsigned buildMeshProgram(bool textured, bool shadows);

    Program meshPrograms_[2][2];
    Program depthProgram_;
    Uniforms uniforms_{};
    std::uint64_t draws_ = 0;
    unsigned instanceBuffer_ = 0;
    // Texels [min, max) of a shadow map.
    struct TexelRect {
        glm::ivec2 min{0}, max{0};
        bool empty() const { return max.x <= min.x || max.y <= min.y; }
        TexelRect united(const TexelRect& other) const {
            if (empty()) return other;
            if (other.empty()) return *this;
            return {glm::min(min, other.min), glm::max(max, other.max)};
        }
    };
    struct ShadowMap {
        unsigned fbo = 0, texture = 0;
        glm::mat4 lightViewProj{1.0f};
        // Where casters may have been drawn into it since it was last cleared whole.
        TexelRect written;
    };
    bool makeShadowMap(ShadowMap& map);
    TexelRect castersRect(const glm::mat4& lightViewProj) const;

    ShadowMap shadowMaps_[2];
    int drawnLast_ = 0;  // the shadow map drawn in the latest frame with shadows
    int sampled_ = 0;    // the one this frame's meshes are lit by
    // Whether the frame before this one and this one drew shadow maps.
    bool shadowsBefore_ = false, shadowsNow_ = false;
    std::unordered_map<const MeshData*, GpuMesh> meshes_;
    std::vector<Item> opaque_, transparent_, casters_;
};

}  // namespace engine
