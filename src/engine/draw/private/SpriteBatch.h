#pragma once

#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/draw/FrameCapture.h"

namespace engine {

struct DrawContext;

// Quads gathered in drawing order and drawn in runs of one picture and fill: particles, trails,
// rings, widgets in the world and on the canvases. A quad is filled with its colour, with a
// picture tinted by it, or with a soft round spot. Needs a current GL context.
class SpriteBatch {
public:
    SpriteBatch() = default;
    ~SpriteBatch();
    SpriteBatch(const SpriteBatch&) = delete;
    SpriteBatch& operator=(const SpriteBatch&) = delete;

    // `white` is the plain picture: quads with it are filled with their colour alone. Compiles
    // the shader of pictures; false (after one error line) when it does not build.
    bool init(unsigned white);
    // Corners in order around the quad; uvMin goes to the first corner, uvMax to the third.
    void quad(unsigned texture, const glm::vec3 (&corners)[4], glm::vec2 uvMin, glm::vec2 uvMax, glm::vec4 color,
              bool spot = false);
    // Draws what was gathered, seen through viewProj, and starts afresh. `pass` names the calls
    // for a frame capture.
    void flush(const glm::mat4& viewProj, FrameCapture::Pass pass, DrawContext& context);

private:
    // The sprite shader is compiled once for each fill, the first time a quad is drawn with it:
    // software GL takes a while over each, and a frame needs only some of them.
    enum class Fill { Plain, Picture, Spot };
    static constexpr int kFills = 3;
    struct Program {
        unsigned id = 0;
        bool tried = false;         // one that does not build is not tried again
        std::uint64_t viewFor = 0;  // the flush whose view it was last given
    };

    struct Vertex {
        glm::vec3 pos;
        glm::vec2 uv;
        glm::vec4 color;
    };
    // Vertices drawn with one texture and fill.
    struct Run {
        unsigned texture;
        Fill fill;
        int first;
        int count;
    };

    unsigned build(Fill fill);
    // The fill's shader, built if need be and in use with this flush's view; 0 when it does not build.
    unsigned use(Fill fill, const glm::mat4& viewProj);
    void record(const glm::mat4& viewProj, FrameCapture::Pass pass, FrameCapture& capture) const;

    std::vector<Vertex> vertices_;
    std::vector<Run> runs_;
    Program programs_[kFills];
    std::uint64_t flushes_ = 0;
    unsigned vao_ = 0, vbo_ = 0;
    unsigned white_ = 0;
};

}  // namespace engine
