#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/FrameCapture.h"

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

    // Compiles the shaders and makes the shadow map; false (after one error line) when the
    // shaders do not build. Without a shadow map (one line) meshes are drawn without shadows.
    bool init();
    bool hasShadowMap() const { return shadowFbo_ != 0; }

    // Gathers what the camera at `eye` sees of the world this frame (nodes under these canvas
    // nodes aside).
    void collect(const std::vector<const Node*>& canvasNodes, glm::vec3 eye, DrawContext& context);
    // The sun's view of the square of ground around where the camera looks.
    static glm::mat4 shadowMatrix(const Light& light, const Camera& camera);
    void drawShadowMap(const glm::mat4& lightViewProj, DrawContext& context);
    void draw(const glm::mat4& viewProj, const glm::mat4& lightViewProj, const Light* light, bool shadows,
              DrawContext& context);

private:
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ebo = 0;
        int indexCount = 0;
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
    static void record(const Item& item, FrameCapture::Pass pass, const glm::mat4& viewProj, const std::vector<Instance>& data,
                       std::size_t first, std::size_t count, FrameCapture& capture);
    static bool sameGroup(const Item& a, const Item& b);
    static void sortOpaque(std::vector<Item>& items);
    // `pass` and `viewProj` only name the calls for a frame capture.
    void drawItems(const std::vector<Item>& items, FrameCapture::Pass pass, const glm::mat4& viewProj, bool shadows,
                   DrawContext& context);

    // The mesh shader by [textured][shadows].
    unsigned meshPrograms_[2][2] = {{0, 0}, {0, 0}};
    unsigned depthProgram_ = 0;
    unsigned instanceBuffer_ = 0;
    unsigned shadowFbo_ = 0, shadowTexture_ = 0;
    std::unordered_map<const MeshData*, GpuMesh> meshes_;
    std::vector<Item> opaque_, transparent_, casters_;
};

}  // namespace engine
