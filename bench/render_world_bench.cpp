// Drawables leaving the render world's lists: a scene going at once takes every one of its
// renderers out of a list as long as the scene. Beside it, the plain vector erase the lists once
// used, whose cost grows with the square of the count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "engine/render/RenderWorld.h"

namespace {

struct Drawable {
    int id = 0;
};

void BM_DrawListLeaveAll(benchmark::State& state) {
    std::vector<Drawable> items(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        engine::DrawList<Drawable> list;
        for (Drawable& d : items) list.join(d);
        for (Drawable& d : items) list.leave(d);
        benchmark::DoNotOptimize(list.empty());
    }
    state.SetComplexityN(state.range(0));
}

void BM_VectorEraseLeaveAll(benchmark::State& state) {
    std::vector<Drawable> items(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::vector<Drawable*> list;
        for (Drawable& d : items) list.push_back(&d);
        for (Drawable& d : items) std::erase(list, &d);
        benchmark::DoNotOptimize(list.empty());
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_DrawListLeaveAll)->RangeMultiplier(4)->Range(256, 16384)->Complexity();
BENCHMARK(BM_VectorEraseLeaveAll)->RangeMultiplier(4)->Range(256, 16384)->Complexity();

}  // namespace
