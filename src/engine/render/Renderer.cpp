/*
 * Draws a frame with OpenGL in a fixed order: shadow map, opaque meshes, transparent meshes,
 * effects and world widgets, then the canvases on top. A walk over the loaded scenes sorts
 * components into per-frame lists; meshes are then drawn instanced from one shared instance
 * buffer, while the flat shapes go through one sprite batch that is flushed once for the world and
 * once per canvas. Meshes and text pictures are built on first use and cached by a string key, and
 * the lists point into those caches. Initialisation must succeed before drawing does anything, and
 * the GL context must be current for each call that reaches GL, destruction included.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/geometry/MeshData.h"
#include "engine/render/Camera.h"
#include "engine/render/GlShaders.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/PngFile.h"
#include "engine/render/RingEffect.h"
#include "engine/render/TextRasterizer.h"
#include "engine/render/TextureCache.h"
#include "engine/render/TrailRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/UiInput.h"

namespace engine {

namespace {

// Side of the square shadow map in texels. It is stretched over twice the light's shadowDistance,
// so at a distance of 20 one texel covers 40 / 1024, about 0.04 world units.
constexpr int kShadowMapSize = 1024;
// Widgets in the world: one reference pixel is this many world units (times the node's scale).
constexpr float kWorldUnitsPerPixel = 0.01f;
// World texts are rasterised at this many texture pixels per reference pixel, for crisp edges.
constexpr float kWorldTextDetail = 2.0f;
// Text pictures unused for this many frames are let go.
constexpr std::uint64_t kTextKeepFrames = 120;

// Returns 0 on failure, after logging the driver's message under `label`. The message is cut to
// fit the buffer. The null length tells GL that the source ends at its terminating zero.
GLuint compile(GLenum type, const char* source, const char* label) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[1024];
        glGetShaderInfoLog(shader, sizeof info, nullptr, info);
        log::error(std::string("renderer: shader ") + label + " does not compile: " + info);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Compiles both stages before checking either, so that errors in both are logged in one go.
// Returns 0 when a stage or the link fails.
GLuint program(const char* vs, const char* fs, const char* label) {
    const GLuint v = compile(GL_VERTEX_SHADER, vs, label), f = compile(GL_FRAGMENT_SHADER, fs, label);
    if (!v || !f) return 0;
    const GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Deleting an attached shader only marks it: GL frees it together with the program, so nobody
    // has to keep the shader names.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        log::error(std::string("renderer: shader ") + label + " does not link");
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// One mesh shape on the GPU, shared by the renderers that ask for the same shape and parameters.
// What differs between them travels in Instance.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei indexCount = 0;
};

// Goes to the GPU byte for byte: the matrix fills attributes 3 to 6, one column each, and the
// colour attribute 7. A change of layout here must be matched in bindInstances and in the mesh and
// depth shaders.
struct Instance {
    glm::mat4 model;
    glm::vec4 color;
};

// One mesh to draw this frame. `mesh` points into the mesh cache, whose entries stay in place when
// the map grows and are not erased while the renderer lives.
struct MeshItem {
    const GpuMesh* mesh;
    GLuint texture;
    bool castShadows;
    bool receiveShadows;
    int drawOrder;
    Instance instance;
    float depth;  // distance to the camera: opaque groups near to far, transparent ones far to near
};

// `pos` is in world units or in screen pixels, depending on the matrix given to flushSprites. The
// attribute offsets in Impl::init follow this layout.
struct SpriteVertex {
    glm::vec3 pos;
    glm::vec2 uv;
    glm::vec4 color;
};

// How a sprite is filled; the sprite shader is compiled once for each.
enum class SpriteKind { Plain, Picture, Spot };
// Must equal the number of SpriteKind values: each value is an index into spritePrograms and is
// compiled into its shader as KIND.
constexpr int kSpriteKinds = 3;

// A run of sprite vertices drawn with one texture and kind.
struct SpriteRun {
    // `first` and `count` are in vertices, not quads: the second run after two quads starts at 12.
    GLuint texture;
    SpriteKind kind;
    GLsizei first;
    GLsizei count;
};

// Gathers quads in painting order and joins neighbours that need the same state into one run. Only
// neighbours are joined, because reordering blended quads would change the picture. `white` must
// be set before the first quad, since it decides which shader is used.
struct SpriteBatch {
    std::vector<SpriteVertex> vertices;
    std::vector<SpriteRun> runs;
    GLuint white = 0;

    // The corners go round the rectangle, corner 0 taking uvMin and corner 2 uvMax, and are split
    // into triangles 0-1-2 and 0-2-3. Two white quads followed by a text give two runs: first 0
    // with count 12, then first 12 with count 6.
    void quad(GLuint texture, const glm::vec3 corners[4], glm::vec2 uvMin, glm::vec2 uvMax, glm::vec4 color, bool spot = false) {
        const glm::vec2 uvs[4] = {{uvMin.x, uvMin.y}, {uvMax.x, uvMin.y}, {uvMax.x, uvMax.y}, {uvMin.x, uvMax.y}};
        const int order[6] = {0, 1, 2, 0, 2, 3};
        // A spot wins over the texture test: particles come with the white texture too, but need
        // their own shader.
        const SpriteKind kind = spot ? SpriteKind::Spot : texture == white ? SpriteKind::Plain : SpriteKind::Picture;
        if (runs.empty() || runs.back().texture != texture || runs.back().kind != kind)
            runs.push_back({texture, kind, static_cast<GLsizei>(vertices.size()), 0});
        // Vertices are written out six to a quad, with no index buffer, so a run can be drawn as a
        // plain range.
        for (int i : order) vertices.push_back({corners[i], uvs[i], color});
        runs.back().count += 6;
    }
    void clear() {
        vertices.clear();
        runs.clear();
    }
};

// A cached text picture. Texture 0 marks a text that rendered to nothing; it is kept as well, so
// that it is not rasterised again each frame.
struct TextEntry {
    GLuint texture = 0;
    glm::ivec2 size{0};
    std::uint64_t lastUsed = 0;
};

}  // namespace

// Holds the GL objects, the caches and the lists of the current frame. The methods depend on the
// order in Renderer::draw: collect fills the lists, the draw methods read them, and flushSprites
// empties the batch.
struct Renderer::Impl {
    // The mesh shader by [textured][shadows], the sprite shader by kind.
    GLuint meshPrograms[2][2] = {{0, 0}, {0, 0}};
    // Indexed by the value of SpriteKind.
    GLuint spritePrograms[kSpriteKinds] = {0, 0, 0};
    GLuint depthProgram = 0;
    GLuint instanceBuffer = 0;
    GLuint spriteVao = 0, spriteVbo = 0;
    // A shadowFbo of 0 means there is no shadow map, and draw then leaves the shadow pass out.
    GLuint shadowFbo = 0, shadowTexture = 0;
    GLuint white = 0;
    std::unordered_map<std::string, GpuMesh> meshes;
    // Keys that gave no mesh. Remembering them keeps a wrong mesh name from being generated again,
    // and logged again, on every frame.
    std::set<std::string> badMeshes;
    TextureCache textures;
    std::unordered_map<std::string, TextEntry> texts;
    // Counts draws and serves as the clock for the age of text pictures.
    std::uint64_t frame = 0;

    // Collected each frame.
    std::vector<MeshItem> opaque, transparent, casters;
    std::vector<const TrailRenderer*> trails;
    std::vector<const ParticleEffect*> effects;
    std::vector<const RingEffect*> rings;
    std::vector<const Widget*> worldWidgets;
    SpriteBatch batch;
    // Points at the owning Renderer's counters. It is set before init, and the draw methods use it
    // without a check.
    Stats* stats = nullptr;

    // Needs the GL context the objects were made in. It also runs after a failed init, when many
    // names are still 0; GL ignores 0 in these delete calls.
    ~Impl() {
        for (auto& [key, m] : meshes) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ebo);
        }
        for (auto& [key, t] : texts) glDeleteTextures(1, &t.texture);
        textures.clear();
        glDeleteTextures(1, &white);
        glDeleteTextures(1, &shadowTexture);
        glDeleteFramebuffers(1, &shadowFbo);
        glDeleteBuffers(1, &instanceBuffer);
        glDeleteBuffers(1, &spriteVbo);
        glDeleteVertexArrays(1, &spriteVao);
        for (const auto& pair : meshPrograms)
            for (GLuint p : pair) glDeleteProgram(p);
        for (GLuint p : spritePrograms) glDeleteProgram(p);
        glDeleteProgram(depthProgram);
    }

    // Compiles the shaders first and stops there if one fails. Only after that are buffers, the
    // white texture and the shadow map made. A shadow map that cannot be made is not a failure.
    bool init() {
        bool ok = true;
        for (int textured = 0; textured < 2; ++textured)
            for (int withShadows = 0; withShadows < 2; ++withShadows) {
                // The variants are fixed at compile time, so the shader does not have to test for
                // a texture or shadows at each pixel.
                const std::string defines = "#define TEXTURED " + std::to_string(textured) + "\n#define SHADOWS " +
                                            std::to_string(withShadows) + "\n";
                // GLSL wants #version before anything else but comments and white space, so it is
                // put in front of the defines here and the shader body must not bring its own.
                const std::string fragment = "#version 330 core\n" + defines + shaders::kMeshFragmentBody;
                // program() stands to the left of `&& ok`, so it is called even after an earlier
                // failure and the log shows each broken variant.
                ok = (meshPrograms[textured][withShadows] = program(shaders::kMeshVertex, fragment.c_str(), "mesh")) && ok;
            }
        for (int kind = 0; kind < kSpriteKinds; ++kind) {
            const std::string fragment = "#version 330 core\n#define KIND " + std::to_string(kind) + "\n" + shaders::kSpriteFragmentBody;
            ok = (spritePrograms[kind] = program(shaders::kSpriteVertex, fragment.c_str(), "sprite")) && ok;
        }
        depthProgram = program(shaders::kDepthVertex, shaders::kDepthFragment, "depth");
        if (!ok || !depthProgram) return false;

        glGenBuffers(1, &instanceBuffer);
        glGenVertexArrays(1, &spriteVao);
        glGenBuffers(1, &spriteVbo);
        // The vertex array remembers the attribute layout together with the buffer bound now.
        // flushSprites therefore only refills spriteVbo and does not set the pointers again.
        glBindVertexArray(spriteVao);
        glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
        const auto stride = static_cast<GLsizei>(sizeof(SpriteVertex));
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SpriteVertex, pos)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SpriteVertex, uv)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SpriteVertex, color)));
        glBindVertexArray(0);

        // One white pixel stands in where there is no picture, so an untextured shape shows its
        // plain colour. It is also the fallback of the texture cache, and its name is how the code
        // recognises "no texture".
        const std::uint8_t pixel[4] = {255, 255, 255, 255};
        white = TextureCache::upload(1, 1, pixel, false);
        textures.setFallback(white);
        batch.white = white;

        glGenTextures(1, &shadowTexture);
        glBindTexture(GL_TEXTURE_2D, shadowTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // With comparison on, a lookup returns the result of comparing a reference depth with the
        // stored one, not the depth itself. The shader has to read this texture through a shadow
        // sampler.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
        // The framebuffer has depth only. Without turning the colour buffers off, GL 3.3 would not
        // count it as complete.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // Drawing goes on without shadows: the 0 left in shadowFbo is what draw tests. The texture
        // stays, as drawMeshes binds it either way.
        if (!complete) {
            log::error("renderer: the shadow map cannot be made; drawing without shadows");
            glDeleteFramebuffers(1, &shadowFbo);
            shadowFbo = 0;
        }
        return true;
    }

    // Finds the GPU mesh for a component, building it at first use. Returns null for an unknown or
    // empty mesh. The pointer stays good for the life of the renderer.
    const GpuMesh* mesh(const MeshRenderer& r) {
        // Shape and parameters together make the key, so a component whose parameters change gets
        // another mesh next frame. The former one stays cached.
        std::string key = r.mesh + '|' + r.meshParams.dump();
        if (auto it = meshes.find(key); it != meshes.end()) return &it->second;
        if (badMeshes.count(key)) return nullptr;
        const std::optional<MeshData> data = generateMesh(r.mesh, r.meshParams);
        if (!data || data->indices.empty()) {
            log::error("mesh '" + r.mesh + "' on node '" + r.node().name() + "': unknown mesh or bad meshParams " +
                       r.meshParams.dump());
            badMeshes.insert(key);
            return nullptr;
        }
        GpuMesh m;
        std::vector<float> interleaved;
        // Eight floats a vertex: position, normal, then texture coordinates, 32 bytes in all. The
        // loop takes for granted that normals and uvs are as many as positions.
        interleaved.reserve(data->positions.size() * 8);
        for (std::size_t i = 0; i < data->positions.size(); ++i) {
            const glm::vec3 p = data->positions[i], n = data->normals[i];
            const glm::vec2 uv = data->uvs[i];
            interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
        }
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ebo);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)), interleaved.data(), GL_STATIC_DRAW);
        const GLsizei stride = 8 * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
        // The element buffer binding is part of the vertex array's state, so it must be made while
        // m.vao is bound; drawing then needs only the vertex array.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data->indices.size() * sizeof(std::uint32_t)),
                     data->indices.data(), GL_STATIC_DRAW);
        // Attributes 3 to 7 step once per instance instead of once per vertex. They have no
        // pointers yet: bindInstances must set them before the mesh is drawn.
        for (GLuint a = 3; a <= 7; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        glBindVertexArray(0);
        m.indexCount = static_cast<GLsizei>(data->indices.size());
        return &(meshes[key] = m);
    }

    // Points the instance attributes of the mesh's vertex array at `first` in the instance buffer.
    void bindInstances(const GpuMesh& m, std::size_t first) {
        // The core 3.3 instanced call cannot start at a chosen instance, so the start is put into
        // the pointers. With 80 bytes an instance, `first` = 3 makes the matrix columns begin at
        // 240, 256, 272 and 288, and the colour at 304. The vertex array is left bound for the
        // draw call that follows.
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        const auto stride = static_cast<GLsizei>(sizeof(Instance));
        const std::size_t base = first * sizeof(Instance);
        for (GLuint c = 0; c < 4; ++c)
            glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + c * sizeof(glm::vec4)));
        glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Instance, color)));
    }

    // Collects what is drawn: a walk over every loaded scene, skipping inactive subtrees and the
    // canvases (drawn last, over everything).
    void collect(Engine& engine, glm::vec3 cameraPos) {
        // The lists keep their memory from frame to frame. They hold plain pointers to components,
        // so they must be filled anew before each use.
        opaque.clear();
        transparent.clear();
        trails.clear();
        effects.clear();
        rings.clear();
        worldWidgets.clear();
        for (Scene* scene : engine.scenes().loadedScenes())
            for (Node* root : scene->rootNodes()) visit(*root, cameraPos);
        // Only the opaque items are sorted here; drawMeshes sorts the transparent ones just before
        // it draws them.
        sortOpaque(opaque);
    }

    // Goes down the tree from parents to children, so testing each node's own active flag is
    // enough: an inactive parent has already ended the walk. The order of the walk is the order in
    // which effects and world widgets are blended.
    void visit(Node& node, glm::vec3 cameraPos) {
        if (!node.activeSelf() || node.isDestroying()) return;
        // Only an enabled canvas stops the walk. Under a disabled one, images and texts are
        // collected as widgets standing in the world.
        if (Canvas* c = node.getComponent<Canvas>(); c && c->enabled()) return;
        for (const auto& component : node.components()) {
            Component* c = component.get();
            if (!c->enabled()) continue;
            if (auto* r = dynamic_cast<MeshRenderer*>(c)) {
                addMesh(*r, cameraPos);
            } else if (auto* t = dynamic_cast<TrailRenderer*>(c)) {
                // A trail segment needs two points.
                if (t->points().size() >= 2) trails.push_back(t);
            } else if (auto* e = dynamic_cast<ParticleEffect*>(c)) {
                if (!e->particles().empty()) effects.push_back(e);
            } else if (auto* ring = dynamic_cast<RingEffect*>(c)) {
                rings.push_back(ring);
            } else if (auto* w = dynamic_cast<Widget*>(c)) {
                // Only images and texts are taken, the two kinds addWorldWidgets can draw.
                if (dynamic_cast<Image*>(w) || dynamic_cast<Text*>(w)) worldWidgets.push_back(w);
            }
        }
        for (std::size_t i = 0; i < node.childCount(); ++i) visit(node.child(i), cameraPos);
    }

    // Uses the first material only, or a default one when there is none. A renderer without a
    // usable mesh is passed over.
    void addMesh(const MeshRenderer& r, glm::vec3 cameraPos) {
        const GpuMesh* m = mesh(r);
        if (!m) return;
        // The conditional gives a temporary in both cases, and the reference keeps it alive to the
        // end of the method.
        const Material& material = r.materials.empty() ? Material{} : r.materials.front();
        const GLuint texture = material.mainTexture.empty() ? white : textures.get(material.mainTexture);
        const glm::mat4 model = r.node().localToWorld();
        // Depth is measured from the node's origin, the fourth column of the matrix, not from the
        // nearest point of the mesh. An alpha under 0.999 sends the item to the blended list,
        // which also means it casts no shadow, since drawShadowMap looks at opaque items alone.
        MeshItem item{m, texture, r.castShadows, r.receiveShadows, r.drawOrder, {model, material.color}, glm::distance(glm::vec3(model[3]), cameraPos)};
        (material.color.a < 0.999f ? transparent : opaque).push_back(item);
    }

    // Compares what must be equal within one colour-pass draw call. Model matrix and colour may
    // differ, as they are per instance; castShadows is left out because it has no effect on the
    // colour pass.
    static bool sameGroup(const MeshItem& a, const MeshItem& b) {
        return a.mesh == b.mesh && a.texture == b.texture && a.receiveShadows == b.receiveShadows && a.drawOrder == b.drawOrder;
    }

    // Opaque items in groups of the same mesh, texture and shadow setting, one instanced call
    // each; groups by draw order, then by their nearest item, near to far.
    static void sortOpaque(std::vector<MeshItem>& items) {
        // Depth comes last in the key, so the first item of each group is its nearest one. The
        // group sort below relies on that.
        std::sort(items.begin(), items.end(), [](const MeshItem& a, const MeshItem& b) {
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
        // Groups move as a whole. With crates at 5 and 20 and one barrel at 10, all of one draw
        // order, the result is crate 5, crate 20, barrel 10: the far crate stays in its group's
        // call. Near groups first lets the depth test reject more of what lies behind.
        std::stable_sort(groups.begin(), groups.end(), [&](const Group& a, const Group& b) {
            const MeshItem &x = items[a.first], &y = items[b.first];
            return std::tie(x.drawOrder, x.depth) < std::tie(y.drawOrder, y.depth);
        });
        std::vector<MeshItem> sorted;
        sorted.reserve(items.size());
        for (const Group& g : groups)
            sorted.insert(sorted.end(), items.begin() + static_cast<std::ptrdiff_t>(g.first),
                          items.begin() + static_cast<std::ptrdiff_t>(g.first + g.count));
        items.swap(sorted);
    }

    // Draws items in their order, a run of one group in one instanced call. The instance buffer
    // holds them in drawing order. The depth pass draws only the casters, in runs of one mesh.
    void drawItems(const std::vector<MeshItem>& items, bool depthOnly, bool shadows) {
        if (items.empty()) return;
        // The data is uploaded once for the whole list, and each run then reads its own stretch of
        // it. The caller must have bound the program for the depth pass, and set the uniforms for
        // either pass.
        std::vector<Instance> data;
        data.reserve(items.size());
        for (const MeshItem& i : items)
            if (!depthOnly || i.castShadows) data.push_back(i.instance);
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(Instance)), data.data(), GL_STREAM_DRAW);
        // -1 matches no variant, so the first run selects its program whatever was bound before.
        int programState = -1;
        std::size_t at = 0;
        for (std::size_t i = 0; i < items.size();) {
            std::size_t j = i;
            std::size_t count = 0;
            // Only neighbours are joined, so the list's order is kept. This matters for
            // transparent items, where far, near, far of two meshes must remain three calls.
            while (j < items.size() && (depthOnly ? items[j].mesh == items[i].mesh : sameGroup(items[j], items[i]))) {
                // `count` must follow the same test as the upload above, or `at` would drift away
                // from the instances in the buffer.
                if (!depthOnly || items[j].castShadows) ++count;
                ++j;
            }
            if (count > 0) {
                bindInstances(*items[i].mesh, at);
                if (!depthOnly) {
                    glActiveTexture(GL_TEXTURE0);
                    glBindTexture(GL_TEXTURE_2D, items[i].texture);
                    // Two bits pick the variant: 2 for a texture, 1 for shadows. A textured item
                    // that receives shadows gives 3, so meshPrograms[1][1]; a plain one without
                    // shadows gives 0, so meshPrograms[0][0].
                    const int wanted = (items[i].texture != white ? 2 : 0) + (shadows && items[i].receiveShadows ? 1 : 0);
                    if (wanted != programState) glUseProgram(meshPrograms[wanted / 2][wanted % 2]);
                    programState = wanted;
                }
                glDrawElementsInstanced(GL_TRIANGLES, items[i].mesh->indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(count));
                ++stats->drawCalls;
                // Shadow casters are counted as well, so a mesh drawn in both passes adds its
                // triangles twice.
                stats->triangles += items[i].mesh->indexCount / 3 * static_cast<int>(count);
                at += count;
            }
            i = j;
        }
        glBindVertexArray(0);
    }

    // Uploads the batch, draws its runs in order and empties it. Depth, blending and culling are
    // the caller's to set.
    void flushSprites(const glm::mat4& viewProj) {
        if (batch.vertices.empty()) return;
        // Uniforms belong to a program, so each one that a run might select gets the matrix. It
        // changes between the world pass and the canvases.
        for (GLuint p : spritePrograms) {
            glUseProgram(p);
            glUniformMatrix4fv(glGetUniformLocation(p, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
            glUniform1i(glGetUniformLocation(p, "uTex"), 0);
        }
        glBindVertexArray(spriteVao);
        glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.vertices.size() * sizeof(SpriteVertex)), batch.vertices.data(),
                     GL_STREAM_DRAW);
        glActiveTexture(GL_TEXTURE0);
        // These start at values no ordinary run has, so the first run binds both program and
        // texture. After that only changes are bound.
        int kind = -1;
        GLuint texture = 0;
        for (const SpriteRun& run : batch.runs) {
            if (static_cast<int>(run.kind) != kind) glUseProgram(spritePrograms[kind = static_cast<int>(run.kind)]);
            if (run.texture != texture) glBindTexture(GL_TEXTURE_2D, texture = run.texture);
            glDrawArrays(GL_TRIANGLES, run.first, run.count);
            ++stats->drawCalls;
        }
        glBindVertexArray(0);
        batch.clear();
    }

    // Looks up the picture of a text, rasterising it at first use; a `wrap` of 0 means no
    // wrapping. Returns null when there is nothing to draw. The entry must not be kept past the
    // frame, because forgetOldTexts may erase it.
    const TextEntry* text(const std::string& s, int px, int wrap, TextAlign align) {
        if (s.empty()) return nullptr;
        // The text stands last, so a '|' within it cannot be mistaken for a separator. Colour is
        // not in the key: it is applied through the vertices, and one picture serves all colours.
        std::string key = std::to_string(px) + '|' + std::to_string(wrap) + '|' + std::to_string(static_cast<int>(align)) + '|' + s;
        auto it = texts.find(key);
        if (it == texts.end()) {
            const Picture bitmap = TextRasterizer::get().render(s, px, wrap, align);
            TextEntry e;
            if (bitmap.width > 0) {
                e.texture = TextureCache::upload(bitmap.width, bitmap.height, bitmap.rgba.data(), true);
                e.size = {bitmap.width, bitmap.height};
            }
            it = texts.emplace(std::move(key), e).first;
        }
        // Marks empty entries as used too, so they age like the others.
        it->second.lastUsed = frame;
        return it->second.texture ? &it->second : nullptr;
    }

    // Must run after the last flush of the frame, since sprite runs hold texture names. A text
    // last used in frame 100 is still kept in frame 220 and goes in frame 221.
    void forgetOldTexts() {
        for (auto it = texts.begin(); it != texts.end();) {
            if (frame - it->second.lastUsed > kTextKeepFrames) {
                glDeleteTextures(1, &it->second.texture);
                it = texts.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Builds the light's view and projection around a point at height 0, which is taken as the
    // ground.
    glm::mat4 shadowMatrix(const Light& light, const Camera& camera) const {
        // The square of ground around where the camera looks gets shadows.
        const glm::vec3 eye = camera.node().position();
        const glm::vec3 forward = camera.node().rotation() * glm::vec3(0, 0, 1);
        glm::vec3 centre = eye;
        // Follows the line of sight down to y = 0. From a height of 10 with forward.y = -0.5 that
        // is 20 units along it. A nearly level look would put the point very far off, and an
        // upward one has none ahead, so then the spot under the camera is used.
        if (forward.y < -0.05f) centre = eye + forward * (-eye.y / forward.y);
        centre.y = 0.0f;
        const glm::vec3 dir = glm::normalize(light.direction());
        // lookAt needs an up vector that is not parallel to the view direction, so a light shining
        // almost straight down takes z instead of y.
        const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        const float d = light.shadowDistance;
        // The light's eye stands 60 units back from the centre. With the planes at 1 and 140,
        // casters are caught from 59 units before the centre to 80 units beyond it, along the
        // light.
        const glm::mat4 view = glm::lookAt(centre - dir * 60.0f, centre, up);
        return glm::ortho(-d, d, -d, d, 1.0f, 140.0f) * view;
    }

    // Fills the shadow map from the opaque casters. The depth mask must be on, or the clear would
    // do nothing. Culling and winding are put back as drawMeshes needs them, but the viewport is
    // left at the map's size, so the caller must set it again.
    void drawShadowMap(const glm::mat4& lightViewProj) {
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glViewport(0, 0, kShadowMapSize, kShadowMapSize);
        glClear(GL_DEPTH_BUFFER_BIT);
        glUseProgram(depthProgram);
        glUniformMatrix4fv(glGetUniformLocation(depthProgram, "uLightViewProj"), 1, GL_FALSE, glm::value_ptr(lightViewProj));
        // Front faces culled: the far side of a mesh casts, which keeps its lit side free of acne.
        // The light's view is not mirrored, unlike the camera's.
        glFrontFace(GL_CCW);
        glCullFace(GL_FRONT);
        casters.clear();
        for (const MeshItem& i : opaque)
            if (i.castShadows) casters.push_back(i);
        // Sorting by mesh alone gives the longest runs: textures do not matter here, so
        // differently textured copies of a mesh share one call.
        std::stable_sort(casters.begin(), casters.end(), [](const MeshItem& a, const MeshItem& b) { return a.mesh < b.mesh; });
        drawItems(casters, true, false);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // Draws the opaque items, then the transparent ones over them. Without a light, a fixed
    // direction, white light and a stronger hand-set ambient keep the scene visible. `shadows`
    // must be true only if the map was drawn this frame.
    void drawMeshes(const glm::mat4& viewProj, const glm::mat4& lightViewProj, const Light* light, bool shadows) {
        const glm::vec3 dir = light ? glm::normalize(light->direction()) : glm::normalize(glm::vec3(0.3f, -1.0f, -0.4f));
        const glm::vec3 color = light ? light->color * light->intensity : glm::vec3(1.0f);
        const glm::vec3 ambient = light ? light->ambient : glm::vec3(0.4f);
        // All four variants get the uniforms up front, because drawItems switches between them
        // freely.
        for (const auto& pair : meshPrograms)
            for (GLuint p : pair) {
                glUseProgram(p);
                glUniformMatrix4fv(glGetUniformLocation(p, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
                glUniformMatrix4fv(glGetUniformLocation(p, "uLightViewProj"), 1, GL_FALSE, glm::value_ptr(lightViewProj));
                glUniform3fv(glGetUniformLocation(p, "uLightDir"), 1, glm::value_ptr(dir));
                glUniform3fv(glGetUniformLocation(p, "uLightColor"), 1, glm::value_ptr(color));
                glUniform3fv(glGetUniformLocation(p, "uAmbient"), 1, glm::value_ptr(ambient));
                glUniform1i(glGetUniformLocation(p, "uTex"), 0);
                glUniform1i(glGetUniformLocation(p, "uShadowMap"), 1);
            }
        // The shadow map sits on unit 1, leaving unit 0 for the mesh textures that drawItems
        // binds.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadowTexture);
        // Blending reads back every pixel, which software GL pays for in full: opaque ones go without.
        glDisable(GL_BLEND);
        drawItems(opaque, false, shadows);
        glEnable(GL_BLEND);
        if (!transparent.empty()) {
            // Blending needs the far items drawn first. Depth writes are off meanwhile, so one
            // transparent item does not cut out another, while the depth test still hides them
            // behind opaque ones.
            std::sort(transparent.begin(), transparent.end(), [](const MeshItem& a, const MeshItem& b) { return a.depth > b.depth; });
            glDepthMask(GL_FALSE);
            drawItems(transparent, false, shadows);
            glDepthMask(GL_TRUE);
        }
    }

    // Puts trails, rings and particles into the batch, in that order. They are not sorted by
    // depth, so a later one is blended over an earlier one.
    void addEffects(const glm::mat4& view) {
        // Camera right and up in world space, for quads that face the camera.
        const glm::vec3 right(view[0][0], view[1][0], view[2][0]);
        const glm::vec3 up(view[0][1], view[1][1], view[2][1]);
        // The fourth column of the inverse view is the camera's position; trails need it to turn
        // towards the camera.
        const glm::vec3 eye = glm::vec3(glm::inverse(view)[3]);
        for (const TrailRenderer* t : trails) addTrail(*t, eye);
        for (const RingEffect* r : rings) addRing(*r);
        for (const ParticleEffect* e : effects)
            for (const ParticleEffect::Particle& p : e->particles()) {
                // sizeOf is the full width, so half of it goes to each side of the particle's
                // position.
                const float h = e->sizeOf(p) * 0.5f;
                const glm::vec3 c[4] = {p.position - right * h - up * h, p.position + right * h - up * h,
                                        p.position + right * h + up * h, p.position - right * h + up * h};
                batch.quad(white, c, {0, 0}, {1, 1}, e->colorOf(p), true);
            }
    }

    // Builds a ribbon of one quad between each two neighbouring points, turned to face the eye and
    // growing narrower and fainter with age. A width of zero or less draws nothing.
    void addTrail(const TrailRenderer& t, glm::vec3 eye) {
        const auto& pts = t.points();
        const float half = t.width * t.widthMultiplier * 0.5f;
        if (half <= 0.0f) return;
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            const auto side = [&](std::size_t k) {
                // The direction at a point is taken from its neighbours on both sides, or from one
                // side at the ends. Both quads that meet at a point thus compute the same edge
                // there, and the ribbon has no gaps.
                const glm::vec3 along = pts[std::min(k + 1, pts.size() - 1)].position - pts[k == 0 ? 0 : k - 1].position;
                glm::vec3 s = glm::cross(along, eye - pts[k].position);
                const float len = glm::length(s);
                // Points that coincide, or a trail running straight at the eye, give no sideways
                // direction; the ribbon then shrinks to nothing there instead of dividing by zero.
                return len > 1e-6f ? s / len : glm::vec3(0);
            };
            // An age of 0.3 with a time of 1.2 gives 0.75. The floor under the time avoids a
            // division by zero.
            const auto fade = [&](std::size_t k) { return std::clamp(1.0f - pts[k].age / std::max(t.time, 1e-3f), 0.0f, 1.0f); };
            const glm::vec3 s0 = side(i) * half * fade(i), s1 = side(i + 1) * half * fade(i + 1);
            const glm::vec3 c[4] = {pts[i].position - s0, pts[i].position + s0, pts[i + 1].position + s1, pts[i + 1].position - s1};
            glm::vec4 color = t.color;
            // A quad has one colour, so it takes the mean of its ends: fades of 0.75 and 0.25
            // halve the alpha.
            color.a *= 0.5f * (fade(i) + fade(i + 1));
            batch.quad(white, c, {0, 0}, {1, 1}, color);
        }
    }

    // Lays a flat band in the node's local xz plane, so the node's rotation and scale apply to it.
    // Rings that have faded out are skipped.
    void addRing(const RingEffect& r) {
        const glm::vec4 color = r.currentColor();
        if (color.a <= 0.0f) return;
        const glm::mat4 m = r.node().localToWorld();
        // The band lies half inside and half outside the radius. A radius of 0.1 with a width of
        // 0.4 would start at -0.1; it is held at 0 and the ring becomes a disc of radius 0.3.
        const float inner = std::max(0.0f, r.radius() - r.width * 0.5f), outer = r.radius() + r.width * 0.5f;
        constexpr int kSegments = 40;
        for (int s = 0; s < kSegments; ++s) {
            // Forty steps of 9 degrees. One step's end angle is computed just as the next one's
            // start, so the edges meet.
            const float a0 = 6.2831853f * static_cast<float>(s) / kSegments, a1 = 6.2831853f * static_cast<float>(s + 1) / kSegments;
            auto at = [&](float a, float radius) {
                // The band is raised by 0.02 along the node's own y, so it does not fight for
                // depth with a surface at the node's origin.
                return glm::vec3(m * glm::vec4(std::cos(a) * radius, 0.02f, -std::sin(a) * radius, 1.0f));
            };
            const glm::vec3 c[4] = {at(a0, inner), at(a0, outer), at(a1, outer), at(a1, inner)};
            batch.quad(white, c, {0, 0}, {1, 1}, color);
        }
    }

    // Places images and texts in the local xy plane of their nodes, with the pivot at the node's
    // origin.
    void addWorldWidgets() {
        for (const Widget* w : worldWidgets) {
            const glm::mat4 m = w->node().localToWorld();
            if (const auto* image = dynamic_cast<const Image*>(w)) {
                const glm::vec2 size = w->sizeDelta * kWorldUnitsPerPixel;
                // A 200 by 100 image is 2 by 1 world units; with a pivot of 0.5, 0.5 it runs from
                // (-1, -0.5) to (1, 0.5).
                const glm::vec2 lo = -w->pivot * size;
                addLocalQuad(m, lo, lo + size, image->sprite.empty() ? white : textures.get(image->sprite), {0, 0}, {1, 1}, image->color);
            } else if (const auto* t = dynamic_cast<const Text*>(w)) {
                const int px = static_cast<int>(std::lround(static_cast<float>(t->fontSize) * kWorldTextDetail));
                const TextEntry* e = text(t->text, px, 0, parseTextAlign(t->alignment));
                if (!e) continue;
                // Divides the extra detail out again: a font size of 24 is rasterised at 48, and a
                // picture 96 pixels wide ends up 0.48 units wide, the same as without the extra
                // detail.
                const glm::vec2 size = glm::vec2(e->size) / kWorldTextDetail * kWorldUnitsPerPixel;
                const glm::vec2 box = w->sizeDelta * kWorldUnitsPerPixel;
                const glm::vec2 pivotPoint(0.0f);
                const glm::vec2 boxLo = pivotPoint - w->pivot * box;
                // The text is not wrapped or clipped to its box: one that is too big sticks out,
                // evenly above and below.
                glm::vec2 lo(0.0f, boxLo.y + (box.y - size.y) * 0.5f);
                const TextAlign align = parseTextAlign(t->alignment);
                lo.x = align == TextAlign::Left ? boxLo.x : align == TextAlign::Right ? boxLo.x + box.x - size.x : boxLo.x + (box.x - size.x) * 0.5f;
                // The v coordinates are swapped against those of images: the lower edge takes v =
                // 1, so the last row of the text picture is at the bottom.
                addLocalQuad(m, lo, lo + size, e->texture, {0, 1}, {1, 0}, t->color);
            }
        }
    }

    // Takes a rectangle in the node's local plane to world space; `lo` and `hi` are opposite
    // corners in world units before the node's transform.
    void addLocalQuad(const glm::mat4& m, glm::vec2 lo, glm::vec2 hi, GLuint tex, glm::vec2 uvLo, glm::vec2 uvHi, glm::vec4 color) {
        const glm::vec3 c[4] = {glm::vec3(m * glm::vec4(lo.x, lo.y, 0, 1)), glm::vec3(m * glm::vec4(hi.x, lo.y, 0, 1)),
                                glm::vec3(m * glm::vec4(hi.x, hi.y, 0, 1)), glm::vec3(m * glm::vec4(lo.x, hi.y, 0, 1))};
        batch.quad(tex, c, uvLo, uvHi, color);
    }

    // Pixels with the origin at the bottom left, as in the projection draw sets up for canvases.
    void addScreenQuad(const Rect& r, GLuint tex, glm::vec2 uvLo, glm::vec2 uvHi, glm::vec4 color) {
        const glm::vec3 c[4] = {{r.min.x, r.min.y, 0}, {r.max().x, r.min.y, 0}, {r.max().x, r.max().y, 0}, {r.min.x, r.max().y, 0}};
        batch.quad(tex, c, uvLo, uvHi, color);
    }

    // A text inside a rectangle: wrapped to its width, aligned across it, centred down it.
    // Returns the right edge of the ink (for the caret).
    float addScreenText(const std::string& s, const Rect& r, float px, TextAlign align, glm::vec4 color) {
        const int pixels = std::max(1, static_cast<int>(std::lround(px)));
        const int wrap = static_cast<int>(r.size.x);
        const glm::ivec2 natural = TextRasterizer::get().measure(s, pixels);
        // Wrapping is asked for only when the text is wider than the rectangle. Otherwise the key
        // holds 0, and the same text in boxes of different widths shares one picture.
        const TextEntry* e = text(s, pixels, natural.x > wrap && wrap > 0 ? wrap : 0, align);
        // With nothing to draw, the caret still needs a place: the left edge, right edge or
        // middle, by alignment.
        if (!e) {
            return align == TextAlign::Left ? r.min.x : align == TextAlign::Right ? r.max().x : r.center().x;
        }
        const glm::vec2 size(e->size);
        // Rounded to whole pixels so that texels fall on pixels and the letters stay sharp.
        glm::vec2 lo(0.0f, std::round(r.min.y + (r.size.y - size.y) * 0.5f));
        // In a rectangle from 10 to 110, ink 40 wide starts at 10, 70 or 40 for left, right or
        // centre; centred, the method returns 80.
        lo.x = std::round(align == TextAlign::Left ? r.min.x : align == TextAlign::Right ? r.max().x - size.x : r.min.x + (r.size.x - size.x) * 0.5f);
        addScreenQuad({lo, size}, e->texture, {0, 1}, {1, 0}, color);
        return lo.x + size.x;
    }

    // Batches one canvas in layout order, and within a node in component order, so what comes
    // later covers what came before.
    void addCanvas(const Canvas& canvas, glm::vec2 screen, double now) {
        for (const LaidOutNode& laid : layoutCanvas(canvas, screen)) {
            const Node& node = *laid.node;
            const Button* button = node.getComponent<Button>();
            for (const auto& component : node.components()) {
                if (!component->enabled()) continue;
                if (const auto* image = dynamic_cast<const Image*>(component.get())) {
                    glm::vec4 color = image->color;
                    // The tint reaches only images on the same node as the button, not those on
                    // its children.
                    if (button && button->pressed()) color *= button->pressedTint;
                    addScreenQuad(laid.rect, image->sprite.empty() ? white : textures.get(image->sprite), {0, 0}, {1, 1}, color);
                } else if (const auto* t = dynamic_cast<const Text*>(component.get())) {
                    addScreenText(t->text, laid.rect, static_cast<float>(t->fontSize) * laid.scale.y, parseTextAlign(t->alignment), t->color);
                } else if (const auto* field = dynamic_cast<const InputField*>(component.get())) {
                    addField(*field, laid, now);
                }
            }
        }
    }

    // Draws a field's text, or its placeholder while there is neither text nor composition, then
    // the underline and the caret at the end of the text.
    void addField(const InputField& f, const LaidOutNode& laid, double now) {
        const float px = static_cast<float>(f.fontSize) * laid.scale.y;
        const float margin = 10.0f * laid.scale.x;
        const Rect inner{laid.rect.min + glm::vec2(margin, 0), laid.rect.size - glm::vec2(2 * margin, 0)};
        const TextAlign align = parseTextAlign(f.alignment);
        const bool empty = f.text().empty() && f.composition().empty();
        const std::string shown = empty ? f.placeholder : f.text() + f.composition();
        const float end = addScreenText(shown, inner, px, align, empty ? f.placeholderColor : f.textColor);
        // In an empty left-aligned field the caret belongs at the start, not after the
        // placeholder.
        const float textEnd = empty ? (align == TextAlign::Left ? inner.min.x : end) : end;
        if (!f.composition().empty()) {
            // The input method's text in progress is underlined.
            const float w = static_cast<float>(TextRasterizer::get().measure(f.composition(), static_cast<int>(std::lround(px))).x);
            // The composition is the tail of the shown text, so its line begins its own width
            // before the end. At px = 20 the line is 1.2 thick and lies 11 below the middle.
            addScreenQuad({{textEnd - w, inner.center().y - px * 0.55f}, {w, std::max(1.0f, px * 0.06f)}}, white, {0, 0}, {1, 1}, f.textColor);
        }
        if (f.caretVisible(now)) {
            const float h = px * 1.1f;
            addScreenQuad({{textEnd + 1.0f, inner.center().y - h * 0.5f}, {std::max(1.0f, px * 0.07f), h}}, white, {0, 0}, {1, 1}, f.textColor);
        }
    }
};

// Defined here, where Impl is a complete type, because destroying impl_ needs its destructor.
Renderer::Renderer() = default;
Renderer::~Renderer() = default;

// On failure impl_ is null again, and draw and finish then do nothing. Impl keeps a pointer to
// stats_, so the Renderer must stay at its address afterwards.
bool Renderer::init() {
    impl_ = std::make_unique<Impl>();
    impl_->stats = &stats_;
    if (!impl_->init()) {
        impl_.reset();
        return false;
    }
    return true;
}

// Draws one frame into the default framebuffer. Each step leaves GL state that the next one counts
// on, so the order matters. Without a main camera only the background and the canvases are drawn.
void Renderer::draw(Engine& engine, glm::ivec2 size) {
    if (!impl_ || size.x <= 0 || size.y <= 0) return;
    Impl& r = *impl_;
    stats_ = {};
    ++r.frame;
    const glm::vec2 screen(size);
    // Set ahead of the drawing, and also when there is no camera.
    UiInput::get().setScreenSize(screen);

    Camera* camera = Camera::main();
    const glm::vec4 clear = camera ? camera->clearColor : glm::vec4(0.1f, 0.1f, 0.12f, 1.0f);
    // State is set afresh each frame rather than trusted from the last one. The depth mask in
    // particular must be on for the depth clears.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // the camera's view is mirrored (see Camera::viewMatrix)
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);

    if (camera) {
        const glm::mat4 view = camera->viewMatrix();
        const glm::mat4 viewProj = camera->projectionMatrix(screen.x / screen.y) * view;
        r.collect(engine, camera->node().position());
        const Light* light = Light::main();
        const bool shadows = light && light->shadows && r.shadowFbo;
        glm::mat4 lightViewProj(1.0f);
        // The shadow pass comes before the main clear and viewport: it changes the viewport and
        // uses another framebuffer.
        if (shadows) {
            lightViewProj = r.shadowMatrix(*light, *camera);
            r.drawShadowMap(lightViewProj);
        }
        glViewport(0, 0, size.x, size.y);
        glClearColor(clear.r, clear.g, clear.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        r.drawMeshes(viewProj, lightViewProj, light, shadows);
        // Sprites are tested against the meshes' depth but write none, so they do not cut holes in
        // one another. Culling is off because ribbons, rings and widgets may be seen from either
        // side.
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        r.addEffects(view);
        r.addWorldWidgets();
        r.flushSprites(viewProj);
        glDepthMask(GL_TRUE);
    } else {
        glViewport(0, 0, size.x, size.y);
        glClearColor(clear.r, clear.g, clear.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // Canvases ignore depth altogether: the order of painting alone decides what is on top.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // One unit is one pixel, with y running upwards from the bottom edge.
    const glm::mat4 ortho = glm::ortho(0.0f, screen.x, 0.0f, screen.y, -1.0f, 1.0f);
    for (const Canvas* canvas : Canvas::all()) {
        r.addCanvas(*canvas, screen, engine.time());
        // Flushed per canvas, so each is finished before the next one is painted over it.
        r.flushSprites(ortho);
    }
    glEnable(GL_DEPTH_TEST);
    r.forgetOldTexts();
}

// Blocks until the GPU has carried out what was sent so far.
void Renderer::finish() const {
    if (impl_) glFinish();
}

// Reads the back buffer, so it has to be called before the buffers are swapped. Without a
// successful init the pixels come back as zeros.
std::vector<std::uint8_t> Renderer::readPixels(glm::ivec2 size) const {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * 4);
    if (!impl_ || rgba.empty()) return rgba;
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL delivers the bottom row first; callers get the top row first, as in Picture.
    flipRows(rgba, size.x, size.y);
    return rgba;
}

}  // namespace engine
