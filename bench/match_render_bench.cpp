// Frame time of the match scene in play at 1280 x 720 and 1920 x 1080, drawn off screen with
// Mesa's software GL (llvmpipe, two threads unless LP_NUM_THREADS says otherwise): the island with
// its obstacles, twelve cars driving, an item, the playing display and its texts. Each frame is
// timed whole (simulation, drawing, the wait for the picture, the swap), and right after it the
// same draw calls are issued again by a bare loop: one trivial shader, one buffer per mesh, the
// frame's instances and sprite vertices in one buffer each, no engine. The ratio of the two is
// what the engine adds to a frame; "draw_ms" is the renderer's share of the frame, "cpu_ms" the
// processor time the frame took on all threads.
// BUMPER_BENCH_BARE=0 leaves the bare loop out (to compare two builds of the engine with each
// other, in half the time); BUMPER_BENCH_RENDER_MATCHES=N times N matches instead of ten.
//
// The match is played by the autopilot from the start scene with a fixed seed, fast and without
// drawing between the timed stretches: each match is timed from the moment the first item lies
// on the island, while every car is still in it, for kFramesPerMatch frames; then it is played
// out headless and the next one begins.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "car/PlayerCell.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/draw/FrameCapture.h"
#include "engine/draw/Renderer.h"
#include "engine/geometry/MeshData.h"
#include "engine/input/Gestures.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/TextRasterizer.h"
#include "engine/run/Engine.h"
#include "engine/sceneloading/SceneManager.h"
#include "engine/settings/Settings.h"
#include "engine/widgets/UiInput.h"
#include "match/GameController.h"
#include "scene/Autopilot.h"
#include "scene/MatchSummary.h"
#include "scene/PreScene.h"
#include "ui/UIManager.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kCars = 12;
constexpr int kFramesPerMatch = 120;
// The item clock (10 s in the game) ticks faster, so that an item lies on the island while all
// twelve cars are still in.
constexpr float kItemSeconds = 2.0f;
constexpr int kWarmUpFrames = 20;
// A match that has not reached the point we time in this many frames is skipped.
constexpr int kMostFrames = 60 * 60 * 10;
constexpr int kShadowMapSize = 1024;  // as the renderer's

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Processor time of the whole process, llvmpipe's threads with it: what a frame costs whatever
// else the machine runs, where the wall clock also counts the waits for a core.
double processCpuMs() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(use.ru_utime) + ms(use.ru_stime);
}

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

GLuint compile(GLenum kind, const char* source) {
    const GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    return s;
}

// The floor: a captured frame's draw calls, one for one, with the simplest shader there is.
class BareReplay {
public:
    bool init(glm::ivec2 size) {
        size_ = size;
        static const char* vertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 aModel;
layout(location = 7) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * aModel * vec4(aPos, 1.0);
})";
        static const char* fragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = texture(uTex, vUv) * vColor; })";
        program_ = glCreateProgram();
        glAttachShader(program_, compile(GL_VERTEX_SHADER, vertex));
        glAttachShader(program_, compile(GL_FRAGMENT_SHADER, fragment));
        glLinkProgram(program_);
        GLint ok = 0;
        glGetProgramiv(program_, GL_LINK_STATUS, &ok);
        viewProj_ = glGetUniformLocation(program_, "uViewProj");
        glGenBuffers(1, &instances_);
        glGenBuffers(1, &sprites_);
        glGenVertexArrays(1, &spriteVao_);
        glBindVertexArray(spriteVao_);
        glBindBuffer(GL_ARRAY_BUFFER, sprites_);
        using V = engine::FrameCapture::SpriteVertex;
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, pos)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, uv)));
        glEnableVertexAttribArray(7);
        glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, color)));
        glBindVertexArray(0);

        glGenTextures(1, &shadowTexture_);
        glBindTexture(GL_TEXTURE_2D, shadowTexture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
                     GL_FLOAT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glGenFramebuffers(1, &shadowFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
        glDrawBuffer(GL_NONE);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return ok && complete;
    }

    ~BareReplay() {
        for (auto& [data, m] : meshes_) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ebo);
        }
        glDeleteVertexArrays(1, &spriteVao_);
        glDeleteBuffers(1, &sprites_);
        glDeleteBuffers(1, &instances_);
        glDeleteFramebuffers(1, &shadowFbo_);
        glDeleteTextures(1, &shadowTexture_);
        glDeleteProgram(program_);
    }

    // Returns the number of draw calls issued.
    int draw(const engine::FrameCapture& frame, glm::vec4 clear) {
        using Pass = engine::FrameCapture::Pass;
        glUseProgram(program_);
        glActiveTexture(GL_TEXTURE0);
        // Sprites have no model matrix: its attributes stay off and read as the identity.
        for (GLuint c = 0; c < 4; ++c) glVertexAttrib4f(3 + c, c == 0, c == 1, c == 2, c == 3);
        glBindBuffer(GL_ARRAY_BUFFER, instances_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(frame.instances.size() * sizeof(frame.instances[0])),
                     frame.instances.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, sprites_);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(frame.spriteVertices.size() * sizeof(frame.spriteVertices[0])),
                     frame.spriteVertices.data(), GL_STREAM_DRAW);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_CULL_FACE);

        std::optional<Pass> pass;
        int calls = 0;
        for (const engine::FrameCapture::Call& call : frame.calls) {
            if (call.pass != pass) enter(call.pass, pass, clear);
            pass = call.pass;
            glUniformMatrix4fv(viewProj_, 1, GL_FALSE, glm::value_ptr(call.viewProj));
            glBindTexture(GL_TEXTURE_2D, call.texture);
            if (call.mesh) {
                const Mesh& m = mesh(*call.mesh);
                glBindVertexArray(m.vao);
                pointInstances(call.first);
                glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, call.count);
            } else {
                glBindVertexArray(spriteVao_);
                glDrawArrays(GL_TRIANGLES, call.first, call.count);
            }
            ++calls;
        }
        if (!pass || *pass == Pass::ShadowMap) enter(Pass::Canvas, pass, clear);
        glBindVertexArray(0);
        glDepthMask(GL_TRUE);
        glEnable(GL_DEPTH_TEST);
        return calls;
    }

private:
    struct Mesh {
        GLuint vao = 0, vbo = 0, ebo = 0;
        int indexCount = 0;
    };

    // The GL state of a pass, as the renderer has it; the screen is cleared once the shadow map is done.
    void enter(engine::FrameCapture::Pass to, std::optional<engine::FrameCapture::Pass> from, glm::vec4 clear) {
        using Pass = engine::FrameCapture::Pass;
        if (to == Pass::ShadowMap) {
            glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
            glViewport(0, 0, kShadowMapSize, kShadowMapSize);
            glClear(GL_DEPTH_BUFFER_BIT);
            glFrontFace(GL_CCW);
            glCullFace(GL_FRONT);
            return;
        }
        if (!from || *from == Pass::ShadowMap) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glViewport(0, 0, size_.x, size_.y);
            glClearColor(clear.r, clear.g, clear.b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glFrontFace(GL_CW);
            glCullFace(GL_BACK);
        }
        if (to == Pass::Opaque) return;
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        if (to == Pass::Transparent) return;
        glDisable(GL_CULL_FACE);
        if (to == Pass::Canvas) glDisable(GL_DEPTH_TEST);
    }

    const Mesh& mesh(const engine::MeshData& data) {
        auto it = meshes_.find(&data);
        if (it != meshes_.end()) return it->second;
        const std::vector<float> interleaved = data.interleaved();
        Mesh m;
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ebo);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)), interleaved.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(6 * sizeof(float)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        for (GLuint a = 3; a <= 7; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        m.indexCount = static_cast<int>(data.indices.size());
        return meshes_[&data] = m;
    }

    void pointInstances(int first) {
        using I = engine::FrameCapture::Instance;
        glBindBuffer(GL_ARRAY_BUFFER, instances_);
        const std::size_t base = static_cast<std::size_t>(first) * sizeof(I);
        for (GLuint c = 0; c < 4; ++c)
            glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, sizeof(I),
                                  reinterpret_cast<void*>(base + c * sizeof(glm::vec4)));
        glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(I), reinterpret_cast<void*>(base + offsetof(I, color)));
    }

    glm::ivec2 size_{0, 0};
    GLuint program_ = 0;
    GLint viewProj_ = -1;
    GLuint instances_ = 0, sprites_ = 0, spriteVao_ = 0;
    GLuint shadowFbo_ = 0, shadowTexture_ = 0;
    // Meshes live as long as the match scene that made them; the capture keeps each one alive
    // while it is drawn, and a mesh made at a freed one's address is a new one only across matches.
    std::unordered_map<const engine::MeshData*, Mesh> meshes_;
};

// A fresh engine brings fresh services, game objects and random numbers.
std::unique_ptr<engine::Engine> seededEngine(std::uint64_t seed) {
    engine::EngineConfig config;
    config.seed = seed;
    return std::make_unique<engine::Engine>(config);
}

int carsInPlay() {
    int n = 0;
    for (const auto& ref : GameController::instance().allCell)
        if (const PlayerCell* cell = ref.get()) n += cell->car.isAlive && cell->node().activeInHierarchy();
    return n;
}

int itemsOnIsland(engine::Engine& engine) {
    const engine::Scene* scene = engine.scenes().activeScene();
    const engine::Node* canvas = scene && scene->name() == "PreScene" ? scene->findRoot("Canvas") : nullptr;
    const PreScene* pre = canvas ? canvas->getComponent<PreScene>() : nullptr;
    const engine::Node* items = pre ? pre->ItemLayer.get() : nullptr;
    return items ? static_cast<int>(items->children().size()) : 0;
}

struct Samples {
    std::vector<double> frame, cpu, draw, bare;
    int engineCalls = 0, bareCalls = 0, triangles = 0, fewestCars = kCars, items = 0;
};

bool envOff(const char* name) {
    const char* v = std::getenv(name);
    return v && std::string(v) == "0";
}

// Arguments: the seed, the width and the height.
void BM_MatchSceneFrame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("LP_NUM_THREADS", "2", 0);
    const glm::ivec2 size{static_cast<int>(state.range(1)), static_cast<int>(state.range(2))};
    const bool withBare = !envOff("BUMPER_BENCH_BARE");
    engine::LogCapture quiet;  // the match's own lines
    auto engine = seededEngine(static_cast<std::uint64_t>(state.range(0)));
    GameController::instance().timeRate = kItemSeconds;
    engine::WindowConfig config;
    config.width = size.x;
    config.height = size.y;
    config.vsync = false;
    auto window = engine::Window::open(config);
    engine::Renderer renderer;
    BareReplay bare;
    if (!window || window->drawableSize() != size || !renderer.init() || !bare.init(size)) {
        state.SkipWithError("no off-screen OpenGL context of that size");
        return;
    }
    engine->scenes().loadSceneAsync("StartScene", engine::LoadSceneMode::Single);
    Autopilot pilot;
    MatchSummary summary;
    engine::FrameCapture capture;
    double drawMs = 0.0;
    const auto draw = [&] {
        const auto start = Clock::now();
        renderer.draw(*engine, size);
        renderer.finish();
        drawMs = msSince(start);
    };
    // The window is the benchmark's own, so that frames can go headless while it stays open.
    const auto step = [&] {
        pilot.tick();
        engine->gestures().tick();
        engine->frame(kFrame);
        if (engine->isDrawing()) draw();
        summary.update(engine->time());
    };
    // Headless up to the moment to time: the match running, every car in, an item out.
    const auto reachPlay = [&] {
        engine->setDrawing(false);
        for (int i = 0; i < kMostFrames; ++i) {
            if (summary.running() && carsInPlay() == kCars && itemsOnIsland(*engine) > 0) return true;
            step();
        }
        return false;
    };
    const auto playOut = [&] {
        engine->setDrawing(false);
        const int done = summary.finished();
        for (int i = 0; i < kMostFrames && summary.finished() == done; ++i) step();
    };

    Samples s;
    renderer.capture(&capture);
    for (auto _ : state) {
        if (!reachPlay()) {
            state.SkipWithError("the match never had twelve cars and an item at once");
            break;
        }
        engine->setDrawing(true);
        for (int i = 0; i < kWarmUpFrames; ++i) {  // trails, text pictures, meshes up to date
            step();
            window->swap();
        }
        double timed = 0.0;
        for (int i = 0; i < kFramesPerMatch; ++i) {
            auto start = Clock::now();
            const double cpuStart = processCpuMs();
            step();
            window->swap();
            s.frame.push_back(msSince(start));
            s.cpu.push_back(processCpuMs() - cpuStart);
            s.draw.push_back(drawMs);
            timed += s.frame.back() / 1000.0;
            s.fewestCars = std::min(s.fewestCars, carsInPlay());
            s.items = std::max(s.items, itemsOnIsland(*engine));
            s.engineCalls = renderer.stats().drawCalls;
            s.triangles = renderer.stats().triangles;

            if (!withBare) continue;
            start = Clock::now();
            const engine::Camera* camera = engine::Camera::main(engine::Engine::current().renderWorld());
            s.bareCalls = bare.draw(capture, camera ? camera->clearColor : glm::vec4(0.0f));
            glFinish();
            window->swap();
            s.bare.push_back(msSince(start));
        }
        state.SetIterationTime(timed);
        playOut();
        quiet.clear();
    }
    renderer.capture(nullptr);
    engine->setDrawing(false);

    const double frameP50 = percentile(s.frame, 0.5), bareP50 = percentile(s.bare, 0.5);
    const double frameP99 = percentile(s.frame, 0.99), bareP99 = percentile(s.bare, 0.99);
    state.counters["frame_p50_ms"] = frameP50;
    state.counters["frame_p99_ms"] = frameP99;
    state.counters["cpu_p50_ms"] = percentile(s.cpu, 0.5);
    state.counters["cpu_p99_ms"] = percentile(s.cpu, 0.99);
    state.counters["draw_p50_ms"] = percentile(s.draw, 0.5);
    state.counters["draw_p99_ms"] = percentile(s.draw, 0.99);
    if (withBare) {
        state.counters["bare_p50_ms"] = bareP50;
        state.counters["bare_p99_ms"] = bareP99;
        state.counters["ratio_p50"] = bareP50 > 0 ? frameP50 / bareP50 : 0.0;
        state.counters["ratio_p99"] = bareP99 > 0 ? frameP99 / bareP99 : 0.0;
        state.counters["bare_calls"] = s.bareCalls;
    }
    state.counters["draw_calls"] = s.engineCalls;
    state.counters["threads"] = std::atoi(std::getenv("LP_NUM_THREADS"));
    state.counters["triangles"] = s.triangles;
    state.counters["fewest_cars"] = s.fewestCars;
    state.counters["items"] = s.items;
    state.counters["frames"] = static_cast<double>(s.frame.size());

    engine.reset();
}

}  // namespace

// Ten matches of one seed, 120 frames each, per run: enough frames for a steady 99th percentile.
[[maybe_unused]] const auto* const kRegistered = [] {
    const char* matches = std::getenv("BUMPER_BENCH_RENDER_MATCHES");
    const int n = matches ? std::max(1, std::atoi(matches)) : 10;
    return benchmark::RegisterBenchmark("BM_MatchSceneFrame", BM_MatchSceneFrame)
        ->Args({1, 1280, 720})
        ->Args({1, 1920, 1080})
        ->ArgNames({"seed", "w", "h"})
        ->Iterations(n)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}();
