// The transition step: step_generation against the literal reference step,
// per cell, on a fully random field and on a mostly empty one, and the
// bandwidth floor of copying one plane. Drawing is off in all of them, so
// they measure the computing alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "step_space.h"

namespace {

// W x H cells, drawing off, the whole rule table random (confined as
// fill_random_rule takes it).
step_space make_space(int32_t width, int32_t height, int confined) {
    step_space space = make_step_space(width, height);
    std::mt19937 random(12345);
    fill_random_rule(&space, confined, &random);
    return space;
}

// Random states 0..8 in the rectangle of the current plane.
void fill_random(step_space* space, int32_t x0, int32_t y0, int32_t width, int32_t height) {
    std::mt19937 random(777);
    fill_random_cells(space, x0, y0, width, height, &random);
}

step_space make_random_space(int32_t side) {
    step_space space = make_space(side, side, 0);
    fill_random(&space, 0, 0, side, side);
    return space;
}

// 2000 x 2000 cells, activity only in one 30 x 30 region.
step_space make_sparse_space() {
    step_space space = make_space(2000, 2000, 1);
    fill_random(&space, 985, 985, 30, 30);
    return space;
}

void BM_step_random_production(benchmark::State& state) {
    step_space space = make_random_space(static_cast<int32_t>(state.range(0)));
    run_production_step(state, &space);
}

void BM_step_random_reference(benchmark::State& state) {
    step_space space = make_random_space(static_cast<int32_t>(state.range(0)));
    run_reference_step(state, &space);
}

void BM_step_sparse_production(benchmark::State& state) {
    step_space space = make_sparse_space();
    run_production_step(state, &space);
}

void BM_step_sparse_reference(benchmark::State& state) {
    step_space space = make_sparse_space();
    run_reference_step(state, &space);
}

// The floor for any step: one plane of 4096 x 4096 states copied.
void BM_copy_plane(benchmark::State& state) {
    size_t cells = static_cast<size_t>(state.range(0)) * static_cast<size_t>(state.range(0));
    std::vector<cell_state> from(cells, 1);
    std::vector<cell_state> to(cells, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), cells * sizeof(cell_state));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cells));
}

}  // namespace

BENCHMARK(BM_step_random_production)->Arg(200)->Arg(1000)->Arg(2000)->Arg(2500)->Arg(2800)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_step_random_reference)->Arg(200)->Arg(1000)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_copy_plane)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_step_sparse_production)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_step_sparse_reference)->Unit(benchmark::kMicrosecond);
