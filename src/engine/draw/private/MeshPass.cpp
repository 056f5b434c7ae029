#include "engine/draw/private/MeshPass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <tuple>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/SceneRuntime.h"
#include "engine/draw/private/DrawContext.h"
#include "engine/draw/private/Gl.h"
#include "engine/draw/private/GlShaders.h"
#include "engine/draw/private/TextureCache.h"
#include "engine/geometry/MeshData.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderWorld.h"

namespace engine {

namespace {

constexpr int kShadowMapSize = 1024;
// Texels kept around the casters' outline: the map's linear filter reads one texel beyond.
constexpr int kShadowMargin = 2;

void deleteBuffers(unsigned vao, unsigned vbo, unsigned ebo) {
    const GLuint buffers[2] = {vbo, ebo};
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(2, buffers);
}

}  // namespace

MeshPass::~MeshPass() {
    for (auto& [data, m] : meshes_) deleteBuffers(m.vao, m.vbo, m.ebo);
    for (const ShadowMap& map : shadowMaps_) {
        glDeleteTextures(1, &map.texture);
        glDeleteFramebuffers(1, &map.fbo);
    }
    glDeleteBuffers(1, &instanceBuffer_);
    for (const auto& pair : meshPrograms_)
        for (const Program& p : pair) glDeleteProgram(p.id);
    glDeleteProgram(depthProgram_.id);
}

bool MeshPass::init() {
    // One mesh shader now, the one the first picture draws with, so that a context that cannot
    // build them is found before the first frame; the depth shader too, which every scene with a
    // sun draws with.
    depthProgram_.tried = true;
    depthProgram_.id = shaders::build(shaders::kDepthVertex, shaders::kDepthFragment, "depth");
    if (!buildMeshProgram(true, true) || !depthProgram_.id) return false;
    glGenBuffers(1, &instanceBuffer_);

    if (!makeShadowMap(shadowMaps_[0]) || !makeShadowMap(shadowMaps_[1])) {
        log::error("renderer: the shadow map cannot be made; drawing without shadows");
        for (ShadowMap& map : shadowMaps_) {
            glDeleteTextures(1, &map.texture);
            glDeleteFramebuffers(1, &map.fbo);
            map = {};
        }
    }
    return true;
}

// 16 bits of depth: a step is a hundredth of the shadow's bias over the light's 140 units, and
// two such maps take the memory of one 24-bit map.
bool MeshPass::makeShadowMap(ShadowMap& map) {
    glGenTextures(1, &map.texture);
    glBindTexture(GL_TEXTURE_2D, map.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, map.texture, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    map.fbo = fbo;
    map.written = {{0, 0}, {kShadowMapSize, kShadowMapSize}};  // undefined until cleared
    return complete;
}

unsigned MeshPass::buildMeshProgram(bool textured, bool shadows) {
    Program& program = meshPrograms_[textured ? 1 : 0][shadows ? 1 : 0];
    if (program.tried) return program.id;
    program.tried = true;
    const std::string fragment = std::string("#define TEXTURED ") + (textured ? "1" : "0") + "\n#define SHADOWS " +
                                 (shadows ? "1" : "0") + "\n" + shaders::kMeshFragmentBody;
    program.id = shaders::build(shaders::kMeshVertex, fragment.c_str(), "mesh");
    if (program.id) {
        glUseProgram(program.id);
        glUniform1i(glGetUniformLocation(program.id, "uTex"), 0);
        glUniform1i(glGetUniformLocation(program.id, "uShadowMap"), 1);
    }
    return program.id;
}

unsigned MeshPass::useMeshProgram(bool textured, bool shadows) {
    const GLuint p = buildMeshProgram(textured, shadows);
    if (!p) return 0;
    glUseProgram(p);
    Program& program = meshPrograms_[textured ? 1 : 0][shadows ? 1 : 0];
    if (program.uniformsFor != draws_) {
        program.uniformsFor = draws_;
        const Uniforms& u = uniforms_;
        glUniformMatrix4fv(glGetUniformLocation(p, "uViewProj"), 1, GL_FALSE, glm::value_ptr(u.viewProj));
        glUniformMatrix4fv(glGetUniformLocation(p, "uLightViewProj"), 1, GL_FALSE, glm::value_ptr(u.lightViewProj));
        glUniform3fv(glGetUniformLocation(p, "uLightDir"), 1, glm::value_ptr(u.lightDir));
        glUniform3fv(glGetUniformLocation(p, "uLightColor"), 1, glm::value_ptr(u.lightColor));
        glUniform3fv(glGetUniformLocation(p, "uAmbient"), 1, glm::value_ptr(u.ambient));
    }
    return p;
}

const MeshPass::GpuMesh* MeshPass::upload(const std::shared_ptr<const MeshData>& data) {
    auto it = meshes_.find(data.get());
    if (it != meshes_.end()) {
        if (!it->second.source.expired()) return &it->second;
        // A new mesh where a gone one was.
        deleteBuffers(it->second.vao, it->second.vbo, it->second.ebo);
        meshes_.erase(it);
    }
    GpuMesh m;
    m.source = data;
    const std::vector<float> interleaved = data->interleaved();
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ebo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)), interleaved.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data->indices.size() * sizeof(std::uint32_t)),
                 data->indices.data(), GL_STATIC_DRAW);
    for (GLuint a = 3; a <= 7; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    m.indexCount = static_cast<int>(data->indices.size());
    if (!data->positions.empty()) {
        m.boundsMin = m.boundsMax = data->positions.front();
        for (const glm::vec3& p : data->positions) {
            m.boundsMin = glm::min(m.boundsMin, p);
            m.boundsMax = glm::max(m.boundsMax, p);
        }
    }
    return &(meshes_[data.get()] = std::move(m));
}

// The island of the last match goes with it.
void MeshPass::forgetUnusedMeshes() {
    std::erase_if(meshes_, [](const auto& entry) {
        if (!entry.second.source.expired()) return false;
        deleteBuffers(entry.second.vao, entry.second.vbo, entry.second.ebo);
        return true;
    });
}

// Points the instance attributes of the mesh's vertex array at `first` in the instance buffer.
void MeshPass::bindInstances(const GpuMesh& m, std::size_t first) {
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    const auto stride = static_cast<GLsizei>(sizeof(Instance));
    const std::size_t base = first * sizeof(Instance);
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + c * sizeof(glm::vec4)));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Instance, color)));
}

void MeshPass::collect(const std::vector<const Node*>& canvasNodes, glm::vec3 eye, DrawContext& context) {
    opaque_.clear();
    transparent_.clear();
    forgetUnusedMeshes();
    for (MeshRenderer* r : context.run.renderWorld().meshes) {
        if (!RenderWorld::drawnInWorld(r->node(), canvasNodes)) continue;
        const std::shared_ptr<const MeshData>& data = r->meshData();
        if (!data) continue;
        const GpuMesh* m = upload(data);
        const Material& material = r->materials.empty() ? Material{} : r->materials.front();
        const unsigned texture = material.mainTexture.empty()
                                     ? context.white
                                     : context.textures.get(context.run.assets(), material.mainTexture);
        const glm::mat4 model = r->node().localToWorld();
        const Item item{m,
                        texture,
                        r->castShadows,
                        r->receiveShadows,
                        r->drawOrder,
                        {model, material.color},
                        glm::distance(glm::vec3(model[3]), eye)};
        (material.color.a < 0.999f ? transparent_ : opaque_).push_back(item);
    }
    sortOpaque(opaque_);
}

bool MeshPass::sameGroup(const Item& a, const Item& b) {
    return a.mesh == b.mesh && a.texture == b.texture && a.receiveShadows == b.receiveShadows &&
           a.drawOrder == b.drawOrder;
}

// Opaque items in groups of the same mesh, texture and shadow setting, one instanced call each;
// groups by draw order, then by their nearest item, near to far.
void MeshPass::sortOpaque(std::vector<Item>& items) {
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return std::tie(a.drawOrder, a.mesh, a.texture, a.receiveShadows, a.depth) <
               std::tie(b.drawOrder, b.mesh, b.texture, b.receiveShadows, b.depth);
    });
    struct Group {
        std::size_t first, count;
    };
    std::vector<Group> groups;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (groups.empty() || !sameGroup(items[groups.back().first], items[i])) groups.push_back({i, 1});
        else ++groups.back().count;
    std::stable_sort(groups.begin(), groups.end(), [&](const Group& a, const Group& b) {
        const Item &x = items[a.first], &y = items[b.first];
        return std::tie(x.drawOrder, x.depth) < std::tie(y.drawOrder, y.depth);
    });
    std::vector<Item> sorted;
    sorted.reserve(items.size());
    for (const Group& g : groups)
        sorted.insert(sorted.end(), items.begin() + static_cast<std::ptrdiff_t>(g.first),
                      items.begin() + static_cast<std::ptrdiff_t>(g.first + g.count));
    items.swap(sorted);
}

// Draws items in their order, a run of one group in one instanced call. The instance buffer holds
// them in drawing order. The depth pass draws only the casters, in runs of one mesh.
void MeshPass::drawItems(const std::vector<Item>& items, FrameCapture::Pass pass, const glm::mat4& viewProj,
                         bool shadows, DrawContext& context) {
    if (items.empty()) return;
    const bool depthOnly = pass == FrameCapture::Pass::ShadowMap;
    std::vector<Instance> data;
    data.reserve(items.size());
    for (const Item& i : items)
        if (!depthOnly || i.castShadows) data.push_back(i.instance);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(Instance)), data.data(), GL_STREAM_DRAW);
    int programState = -1;
    bool haveProgram = true;
    std::size_t at = 0;
    for (std::size_t i = 0; i < items.size();) {
        std::size_t j = i;
        std::size_t count = 0;
        while (j < items.size() && (depthOnly ? items[j].mesh == items[i].mesh : sameGroup(items[j], items[i]))) {
            if (!depthOnly || items[j].castShadows) ++count;
            ++j;
        }
        if (!depthOnly && count > 0) {
            // The first picture draws plain meshes with the textured shader and the white picture,
            // the same pixels with one shader fewer to build before it; the plain shaders come with
            // the next frame, which saves the lookup on every pixel from then on.
            const bool textured = items[i].texture != context.white || draws_ == 1;
            const bool shadowed = shadows && items[i].receiveShadows;
            const int wanted = (textured ? 2 : 0) + (shadowed ? 1 : 0);
            if (wanted != programState) haveProgram = useMeshProgram(textured, shadowed) != 0;
            programState = wanted;
        }
        if (count > 0 && (depthOnly || haveProgram)) {
            bindInstances(*items[i].mesh, at);
            if (!depthOnly) {
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, items[i].texture);
            }
            glDrawElementsInstanced(GL_TRIANGLES, items[i].mesh->indexCount, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(count));
            if (context.capture) record(items[i], pass, viewProj, data, at, count, *context.capture);
            ++context.stats.drawCalls;
            context.stats.triangles += items[i].mesh->indexCount / 3 * static_cast<int>(count);
        }
        at += count;
        i = j;
    }
    glBindVertexArray(0);
}

void MeshPass::record(const Item& item, FrameCapture::Pass pass, const glm::mat4& viewProj,
                      const std::vector<Instance>& data, std::size_t first, std::size_t count, FrameCapture& capture) {
    const int at = static_cast<int>(capture.instances.size());
    for (std::size_t k = first; k < first + count; ++k) capture.instances.push_back({data[k].model, data[k].color});
    const unsigned texture = pass == FrameCapture::Pass::ShadowMap ? 0 : item.texture;
    capture.calls.push_back({pass, viewProj, texture, item.mesh->source.lock(), at, static_cast<int>(count)});
}

glm::mat4 MeshPass::shadowMatrix(const Light& light, const Camera& camera) {
    const glm::vec3 eye = camera.node().position();
    const glm::vec3 forward = camera.node().rotation() * glm::vec3(0, 0, 1);
    glm::vec3 centre = eye;
    if (forward.y < -0.05f) centre = eye + forward * (-eye.y / forward.y);
    centre.y = 0.0f;
    const glm::vec3 dir = glm::normalize(light.direction());
    const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    const float d = light.shadowDistance;
    const glm::mat4 view = glm::lookAt(centre - dir * 60.0f, centre, up);
    return glm::ortho(-d, d, -d, d, 1.0f, 140.0f) * view;
}

// The texels the casters cover in the sun's view, with a margin, from their meshes' bounding boxes.
MeshPass::TexelRect MeshPass::castersRect(const glm::mat4& lightViewProj) const {
    glm::vec2 lo(1.0f), hi(-1.0f);
    for (const Item& i : opaque_) {
        if (!i.castShadows) continue;
        const glm::mat4 m = lightViewProj * i.instance.model;
        for (int corner = 0; corner < 8; ++corner) {
            const glm::vec3 p((corner & 1) ? i.mesh->boundsMax.x : i.mesh->boundsMin.x,
                              (corner & 2) ? i.mesh->boundsMax.y : i.mesh->boundsMin.y,
                              (corner & 4) ? i.mesh->boundsMax.z : i.mesh->boundsMin.z);
            const glm::vec4 clip = m * glm::vec4(p, 1.0f);
            const glm::vec2 ndc = glm::vec2(clip) / clip.w;
            lo = glm::min(lo, ndc);
            hi = glm::max(hi, ndc);
        }
    }
    if (hi.x < lo.x) return {};
    const auto texel = [](float ndc) { return (ndc * 0.5f + 0.5f) * static_cast<float>(kShadowMapSize); };
    const glm::ivec2 min(static_cast<int>(std::floor(texel(lo.x))), static_cast<int>(std::floor(texel(lo.y))));
    const glm::ivec2 max(static_cast<int>(std::ceil(texel(hi.x))), static_cast<int>(std::ceil(texel(hi.y))));
    return {glm::clamp(min - kShadowMargin, 0, kShadowMapSize), glm::clamp(max + kShadowMargin, 0, kShadowMapSize)};
}

void MeshPass::drawShadowMap(const glm::mat4& lightViewProj, DrawContext& context) {
    const int target = drawnLast_ ^ 1;
    // The first frame with shadows has no map before it and waits for its own.
    sampled_ = shadowsBefore_ ? drawnLast_ : target;
    drawnLast_ = target;
    shadowsNow_ = true;
    ShadowMap& map = shadowMaps_[target];
    map.lightViewProj = lightViewProj;
    glBindFramebuffer(GL_FRAMEBUFFER, map.fbo);
    glViewport(0, 0, kShadowMapSize, kShadowMapSize);
    // Casters cover a small part of the sun's square: software GL would fill every texel of it
    // each frame. Only what this frame's casters cover and what the map's last ones did is
    // cleared and drawn; the rest stays clear from before.
    const TexelRect now = castersRect(lightViewProj);
    const TexelRect clear = now.united(map.written);
    if (!clear.empty()) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(clear.min.x, clear.min.y, clear.max.x - clear.min.x, clear.max.y - clear.min.y);
        glClear(GL_DEPTH_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }
    map.written = now;
    glUseProgram(depthProgram_.id);
    glUniformMatrix4fv(glGetUniformLocation(depthProgram_.id, "uLightViewProj"), 1, GL_FALSE,
                       glm::value_ptr(lightViewProj));
    // Front faces culled: the far side of a mesh casts, which keeps its lit side free of acne.
    // The light's view is not mirrored, unlike the camera's.
    glFrontFace(GL_CCW);
    glCullFace(GL_FRONT);
    casters_.clear();
    for (const Item& i : opaque_)
        if (i.castShadows) casters_.push_back(i);
    std::stable_sort(casters_.begin(), casters_.end(), [](const Item& a, const Item& b) { return a.mesh < b.mesh; });
    drawItems(casters_, FrameCapture::Pass::ShadowMap, lightViewProj, false, context);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void MeshPass::draw(const glm::mat4& viewProj, const glm::mat4& lightViewProj, const Light* light, bool shadows,
                    DrawContext& context) {
    const glm::vec3 dir = light ? glm::normalize(light->direction()) : glm::normalize(glm::vec3(0.3f, -1.0f, -0.4f));
    const glm::vec3 color = light ? light->color * light->intensity : glm::vec3(1.0f);
    const glm::vec3 ambient = light ? light->ambient : glm::vec3(0.4f);
    // The shaders take these as they are first used in this draw.
    ++draws_;
    const ShadowMap& map = shadowMaps_[sampled_];
    uniforms_ = {viewProj, shadows ? map.lightViewProj : lightViewProj, dir, color, ambient};
    shadowsBefore_ = std::exchange(shadowsNow_, false) && shadows;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, map.texture);
    // Blending reads back every pixel, which software GL pays for in full: opaque ones go without.
    glDisable(GL_BLEND);
    drawItems(opaque_, FrameCapture::Pass::Opaque, viewProj, shadows, context);
    glEnable(GL_BLEND);
    if (!transparent_.empty()) {
        std::sort(transparent_.begin(), transparent_.end(),
                  [](const Item& a, const Item& b) { return a.depth > b.depth; });
        glDepthMask(GL_FALSE);
        drawItems(transparent_, FrameCapture::Pass::Transparent, viewProj, shadows, context);
        glDepthMask(GL_TRUE);
    }
}

}  // namespace engine
