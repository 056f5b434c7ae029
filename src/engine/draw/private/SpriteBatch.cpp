/*
 * Turns quads into triangles and draws them in as few calls as their order allows. Each quad adds
 * six vertices to one shared list and either lengthens the last run or starts a new one. A flush
 * uploads the whole list once, issues one draw call per run whose shader built, then empties both
 * lists. Shaders are built on demand and given the view once per flush, so init must come before
 * the first flush.
 */
#include "engine/draw/private/SpriteBatch.h"

#include <cstddef>
#include <string>

#include <glm/gtc/type_ptr.hpp>

#include "engine/draw/private/DrawContext.h"
#include "engine/draw/private/Gl.h"
#include "engine/draw/private/GlShaders.h"

namespace engine {

namespace {
// The sprite shader throws away pixels of this alpha or less.
constexpr float kInvisibleAlpha = 0.003f;
}  // namespace

SpriteBatch::~SpriteBatch() {
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
    for (const Program& p : programs_) glDeleteProgram(p.id);
}

bool SpriteBatch::init(unsigned white) {
    white_ = white;
    // Every canvas draws pictures; the other fills wait for their first quad.
    if (!build(Fill::Picture)) return false;
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    // The vertex array remembers the buffer bound at this moment along with the layout, so flush
    // can refill that buffer without describing the attributes again.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
    glBindVertexArray(0);
    return true;
}

unsigned SpriteBatch::build(Fill fill) {
    Program& program = programs_[static_cast<int>(fill)];
    if (program.tried) return program.id;
    // Set before building, so a failed build leaves id at 0 and later calls return that 0 at once.
    program.tried = true;
    const std::string fragment =
        std::string("#define KIND ") + std::to_string(static_cast<int>(fill)) + "\n" + shaders::kSpriteFragmentBody;
    program.id = shaders::build(shaders::kSpriteVertex, fragment.c_str(), "sprite");
    if (program.id) {
        glUseProgram(program.id);
        // The sampler reads texture unit 0, the unit flush makes active. The value stays with the
        // program, so once is enough.
        glUniform1i(glGetUniformLocation(program.id, "uTex"), 0);
    }
    return program.id;
}

unsigned SpriteBatch::use(Fill fill, const glm::mat4& viewProj) {
    const GLuint p = build(fill);
    if (!p) return 0;
    glUseProgram(p);
    Program& program = programs_[static_cast<int>(fill)];
    if (program.viewFor != flushes_) {
        program.viewFor = flushes_;
        glUniformMatrix4fv(glGetUniformLocation(p, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    }
    return p;
}

void SpriteBatch::quad(unsigned texture, const glm::vec3 (&corners)[4], glm::vec2 uvMin, glm::vec2 uvMax,
                       glm::vec4 color, bool spot) {
    // Every pixel of it would be thrown away (see the sprite shader), yet software GL would shade
    // them all: a see-through panel that only catches touches covers the whole screen.
    if (color.a <= kInvisibleAlpha) return;
    const glm::vec2 uvs[4] = {{uvMin.x, uvMin.y}, {uvMax.x, uvMin.y}, {uvMax.x, uvMax.y}, {uvMin.x, uvMax.y}};
    // Two triangles, 0-1-2 and 0-2-3, share the diagonal between the first and third corners.
    const int order[6] = {0, 1, 2, 0, 2, 3};
    // A spot stays a spot whatever its texture, even the plain one.
    const Fill fill = spot ? Fill::Spot : texture == white_ ? Fill::Plain : Fill::Picture;
    // Only the last run can grow, because joining an earlier one would change what covers what.
    // Quads with textures A, A, B, A and one fill give three runs: first 0 count 12, first 12
    // count 6, first 18 count 6.
    if (runs_.empty() || runs_.back().texture != texture || runs_.back().fill != fill)
        runs_.push_back({texture, fill, static_cast<int>(vertices_.size()), 0});
    for (int i : order) vertices_.push_back({corners[i], uvs[i], color});
    runs_.back().count += 6;
}

void SpriteBatch::flush(const glm::mat4& viewProj, FrameCapture::Pass pass, DrawContext& context) {
    if (vertices_.empty()) return;
    // Must happen before the lists are cleared below.
    if (context.capture) record(viewProj, pass, *context.capture);
    // Counted up before any use, so the first flush is 1 and differs from the 0 a new program
    // starts with; otherwise that program would never get its view.
    ++flushes_;
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(),
                 GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    // No fill has the value -1, so the first run always selects a shader.
    int fill = -1;
    bool haveProgram = false;
    GLuint texture = 0;
    for (const Run& run : runs_) {
        if (static_cast<int>(run.fill) != fill) {
            fill = static_cast<int>(run.fill);
            haveProgram = use(run.fill, viewProj) != 0;
        }
        // Runs whose shader did not build are left out, while the others still draw.
        if (!haveProgram) continue;
        if (run.texture != texture) glBindTexture(GL_TEXTURE_2D, texture = run.texture);
        glDrawArrays(GL_TRIANGLES, run.first, run.count);
        ++context.stats.drawCalls;
    }
    glBindVertexArray(0);
    vertices_.clear();
    runs_.clear();
}

void SpriteBatch::record(const glm::mat4& viewProj, FrameCapture::Pass pass, FrameCapture& capture) const {
    // Runs count from the start of this batch, the capture from its own: with 12 vertices already
    // captured, a run starting at 6 is recorded at 18.
    const int base = static_cast<int>(capture.spriteVertices.size());
    for (const Vertex& v : vertices_) capture.spriteVertices.push_back({v.pos, v.uv, v.color});
    for (const Run& run : runs_)
        capture.calls.push_back({pass, viewProj, run.texture, nullptr, base + run.first, run.count});
}

}  // namespace engine
