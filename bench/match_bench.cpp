// One whole match, headless, as `bumper --headless --matches 1` plays it: the start scene, the
// menu, the start button, the countdown, twelve cars to the last one, the result page. The
// figure is game seconds simulated per wall second ("game_s_per_wall_s"); 1000 would be a
// thousand times real time. Each seed is one match, the same one every time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>

#include "engine/input/Gestures.h"
#include "engine/run/Engine.h"
#include "engine/sceneloading/SceneManager.h"
#include "engine/settings/Settings.h"
#include "engine/widgets/UiInput.h"
#include "match/GameController.h"
#include "scene/Autopilot.h"
#include "scene/MatchSummary.h"
#include "ui/UIManager.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kMostFrames = 60 * 60 * 20;

// A fresh engine brings fresh services, game objects and random numbers.
std::unique_ptr<engine::Engine> seededEngine(std::uint64_t seed) {
    engine::EngineConfig config;
    config.seed = seed;
    return std::make_unique<engine::Engine>(config);
}

void BM_WholeMatch(benchmark::State& state) {
    double gameSeconds = 0.0, playSeconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = seededEngine(static_cast<std::uint64_t>(state.range(0)));
        engine->scenes().loadSceneAsync("StartScene", engine::LoadSceneMode::Single);
        Autopilot pilot;
        MatchSummary summary;
        std::optional<MatchResult> result;
        state.ResumeTiming();

        for (int frame = 0; frame < kMostFrames && !result; ++frame) {
            pilot.tick();
            engine->gestures().tick();
            engine->frame(kFrame);
            result = summary.update(engine->time());
        }

        state.PauseTiming();
        if (!result) state.SkipWithError("the match did not end");
        gameSeconds += engine->time();
        playSeconds += result ? result->seconds : 0.0;
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["game_s_per_wall_s"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
    state.counters["game_s"] = benchmark::Counter(gameSeconds, benchmark::Counter::kAvgIterations);
    state.counters["play_s"] = benchmark::Counter(playSeconds, benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(BM_WholeMatch)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
