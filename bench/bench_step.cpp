// The transition step: step_generation against the literal reference step,
// per cell, on a fully random field and on a mostly empty one, and the
// bandwidth floor of copying one plane. Drawing is off in all of them, so
// they measure the computing alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "driver/space_info.h"
#include "reference/reference_step.h"
#include "rules/rule_table.h"
#include "space/cell_space.h"
#include "support/bare_space.h"

namespace {

// A space with its two planes, a table and the settings record.
struct bench_space {
    space_info info;
    std::vector<int32_t> cells;
    std::vector<int32_t> rule_table;
    std::vector<unsigned char> step_storage;
    step_memory memory;
};

// W x H cells, drawing off. The whole rule table random in 0..8 (every
// situation defined, like a completed table) when confined is 0. When
// confined is 1, a cell in state 0 stays 0 and every other cell takes a
// random state 1..8, so activity stays inside the region where it starts.
bench_space make_space(int32_t width, int32_t height, int confined) {
    bench_space space;
    space.info = make_bare_space_info(width, height);
    space.cells.assign(2 * static_cast<size_t>(width) * height, 0);
    space.rule_table.resize(NUM_SITUATIONS);
    std::mt19937 random(12345);
    for (int i = 0; i < NUM_SITUATIONS; ++i) {
        int cell = i / (NUM_SITUATIONS / NUM_STATES);
        space.rule_table[i] = confined ? (cell == 0 ? 0 : 1 + static_cast<int32_t>(random() % 8))
                                       : static_cast<int32_t>(random() % 9);
    }
    space.step_storage.resize(count_step_memory_bytes(&space.info));
    set_up_step_memory(&space.info, &space.memory, space.step_storage.data());
    return space;
}

// Random states 0..8 in the rectangle of the current plane.
void fill_random(bench_space* space, int32_t x0, int32_t y0, int32_t width, int32_t height) {
    std::mt19937 random(777);
    for (int32_t y = y0; y < y0 + height; ++y) {
        for (int32_t x = x0; x < x0 + width; ++x) {
            space->cells[static_cast<size_t>(y) * space->info.space_width + x] =
                static_cast<int32_t>(random() % 9);
        }
    }
}

bench_space make_random_space(int32_t side) {
    bench_space space = make_space(side, side, 0);
    fill_random(&space, 0, 0, side, side);
    return space;
}

// 2000 x 2000 cells, activity only in one 30 x 30 region.
bench_space make_sparse_space() {
    bench_space space = make_space(2000, 2000, 1);
    fill_random(&space, 985, 985, 30, 30);
    return space;
}

void count_cells(benchmark::State& state, const bench_space& space) {
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(space.info.space_width) *
                            space.info.space_height);
}

void BM_step_random_production(benchmark::State& state) {
    bench_space space = make_random_space(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        step_generation(&space.info, space.cells.data(), space.rule_table.data(), &space.memory);
        benchmark::ClobberMemory();
    }
    count_cells(state, space);
}

void BM_step_random_reference(benchmark::State& state) {
    bench_space space = make_random_space(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        reference_step_generation(&space.info, space.cells.data(), space.rule_table.data());
        benchmark::ClobberMemory();
    }
    count_cells(state, space);
}

void BM_step_sparse_production(benchmark::State& state) {
    bench_space space = make_sparse_space();
    for (auto _ : state) {
        step_generation(&space.info, space.cells.data(), space.rule_table.data(), &space.memory);
        benchmark::ClobberMemory();
    }
    count_cells(state, space);
}

void BM_step_sparse_reference(benchmark::State& state) {
    bench_space space = make_sparse_space();
    for (auto _ : state) {
        reference_step_generation(&space.info, space.cells.data(), space.rule_table.data());
        benchmark::ClobberMemory();
    }
    count_cells(state, space);
}

// The floor for any step: one plane of 4096 x 4096 states copied.
void BM_copy_plane(benchmark::State& state) {
    size_t cells = static_cast<size_t>(state.range(0)) * static_cast<size_t>(state.range(0));
    std::vector<int32_t> from(cells, 1);
    std::vector<int32_t> to(cells, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), cells * sizeof(int32_t));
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
