// A whole headless frame of the bot arena: twelve computer cars thinking, driving, bumping and
// falling on the test island, with every behaviour of the car template running. This is the
// game's own cost per frame, before any drawing.
#include <benchmark/benchmark.h>

#include "engine/run/Engine.h"
#include "engine/sceneloading/SceneManager.h"
#include "match/GameController.h"
#include "ui/UIManager.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

void BM_BotArenaFrame(benchmark::State& state) {
    {
        engine::EngineConfig config;
        config.seed = 5;
        engine::Engine engine(config);
        engine.scenes().loadSceneAsync("BotArena", engine::LoadSceneMode::Single);
        engine.runFrames(60, kFrame);
        for (auto _ : state) engine.frame(kFrame);
    }
}

}  // namespace

BENCHMARK(BM_BotArenaFrame)->Unit(benchmark::kMicrosecond);
