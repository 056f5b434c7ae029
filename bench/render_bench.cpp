// Frame time of the test scene with 12 cars at 1280 x 720, drawn off screen with Mesa's software
// GL (llvmpipe, two threads unless LP_NUM_THREADS says otherwise): a whole frame, simulation,
// drawing and the wait for the picture. Reports the median and the 99th percentile.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/draw/Renderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/run/Engine.h"
#include "engine/run/Platform.h"
#include "engine/sceneloading/SceneManager.h"

namespace {

// Loads the scene, tops it up to a fixed number of cars and runs untimed frames before the timed
// loop, so that one-time loading costs stay out of the samples. The loop keeps its own list of
// frame times, from which percentile() takes the reported counters. Every frame advances by the
// same step, however long it took to draw.
constexpr int kCars = 12;
constexpr float kFrame = 1.0f / 60.0f;

// Takes the nearest rank in a sorted copy, so the caller's samples keep their order. With 600
// samples, q = 0.99 gives 593.01 + 0.5, cut to index 593, which leaves six slower frames above it.
// v must not be empty, as size() - 1 would wrap.
double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

void BM_TestSceneFrame(benchmark::State& state) {
    // The final 0 keeps a value already set in the environment. Both must be set before the window
    // opens.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LP_NUM_THREADS", "2", 0);
    engine::Engine engine;
    engine::WindowConfig config;
    // With vsync on, the swap could wait for the display and that wait would count as frame time.
    config.vsync = false;
    engine::Platform& platform = engine.platform();
    if (!platform.openWindow(config)) {
        state.SkipWithError("no off-screen OpenGL context or no renderer");
        return;
    }
    engine::Renderer& renderer = *platform.renderer();
    engine.scenes().loadSceneAsync("TestScene", engine::LoadSceneMode::Single);
    engine.frame(kFrame);
    engine::Scene* scene = engine.scenes().activeScene();
    int cars = 0;
    for (engine::Node* root : scene->rootNodes()) cars += root->name().rfind("car", 0) == 0 ? 1 : 0;
    for (int i = cars; i < kCars; ++i) {
        engine::Node* car = engine.assets().instantiate("scenes/TestScene/car", nullptr);
        // The added cars lie on a widening spiral: i = 4 stands 3.3 from the centre at 3.6
        // radians.
        const float a = 0.9f * static_cast<float>(i);
        car->setLocalPosition({std::cos(a) * (1.5f + 0.45f * static_cast<float>(i)), 0,
                               std::sin(a) * (1.5f + 0.45f * static_cast<float>(i))});
        car->find("body/car")->getComponent<engine::MeshRenderer>()->materials.front().mainTexture =
            "art/Textures/car" + std::to_string(i % 7 + 1);
    }
    for (int i = 0; i < 30; ++i) {  // warm up: textures, text, shaders
        engine.frame(kFrame);
        platform.draw();
        renderer.finish();
    }

    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        engine.frame(kFrame);
        platform.draw();
        renderer.finish();
        platform.swap();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["draw_calls"] = renderer.stats().drawCalls;
    state.counters["triangles"] = renderer.stats().triangles;
}

BENCHMARK(BM_TestSceneFrame)->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace
