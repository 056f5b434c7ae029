#pragma once

#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace engine {

struct MeshData;

// The draw calls of one frame in the order the renderer issued them, with what each drew: the
// mesh (its vertex data), the picture, the instances' transforms and colours, the sprites'
// vertices. Enough to issue the same calls again without the engine, which is how the cost the
// engine adds to a frame is measured. Pictures are the renderer's own GL textures, live until
// its next frame.
struct FrameCapture {
    // Sprites are in the world, depth tested against the meshes; the canvas is over everything.
    enum class Pass { ShadowMap, Opaque, Transparent, Sprites, Canvas };
    struct Instance {
        glm::mat4 model;
        glm::vec4 color;
    };
    struct SpriteVertex {
        glm::vec3 pos;
        glm::vec2 uv;
        glm::vec4 color;
    };
    struct Call {
        Pass pass;
        glm::mat4 viewProj;
        unsigned texture;
        std::shared_ptr<const MeshData> mesh;  // null for sprites
        int first;                             // the first instance, or the first sprite vertex
        int count;                             // instances, or sprite vertices
    };

    std::vector<Call> calls;
    std::vector<Instance> instances;
    std::vector<SpriteVertex> spriteVertices;

    void clear() {
        calls.clear();
        instances.clear();
        spriteVertices.clear();
    }
};

}  // namespace engine
