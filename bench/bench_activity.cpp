// The step's cost against activity and threads, drawing off:
//   - the default example (examples/rulekess, examples/13-2.img placed at
//     the centre as the program places it) in 200 x 200 and 8192 x 8192:
//     the same few cells change a generation in both, so the two should
//     cost about the same;
//   - one 30 x 30 busy region (a random field whose 0 stays 0) in
//     8192 x 8192, production against the literal step;
//   - a random field of 4096 x 4096 on the step team with 1, 2, 4, 8 and
//     all usable threads (the argument; 0 means all);
//   - ring marks of a random 4096 x 4096 field on the team.
// Items are cells of the space, so items per second compare spaces.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "driver/space_info.h"
#include "images/image_file.h"
#include "support/bare_space.h"
#include "reference/reference_step.h"
#include "rules/rule_table.h"
#include "space/cell_space.h"
#include "space/ring_scan.h"
#include "space/step_team.h"
#include "system/machine.h"

namespace {

struct bench_space {
    space_info info;
    std::vector<int32_t> cells;
    std::vector<int32_t> rule_table;
    std::vector<unsigned char> step_storage;
    step_memory memory;
};

bench_space make_space(int32_t width, int32_t height) {
    bench_space space;
    space.info = make_bare_space_info(width, height);
    space.cells.assign(2 * static_cast<size_t>(width) * height, 0);
    space.rule_table.resize(NUM_SITUATIONS);
    space.step_storage.resize(count_step_memory_bytes(&space.info));
    set_up_step_memory(&space.info, &space.memory, space.step_storage.data());
    return space;
}

// The default example in a side x side space, run for 200 generations so
// that the first generation's whole computation is behind it.
bench_space make_example_space(int32_t side) {
    const std::string examples = std::string(KESSARIN_SOURCE_DIR) + "/examples/";
    bench_space space = make_space(side, side);
    load_rule(space.rule_table.data(), (examples + "rulekess").c_str());
    set_undefined_rule(space.rule_table.data());
    std::string names = examples + "13-2.img";
    init_cell(&space.info, space.cells.data(), names.data());
    for (int i = 0; i < 200; ++i) {
        step_generation(&space.info, space.cells.data(), space.rule_table.data(), &space.memory);
    }
    return space;
}

// Random states in the w x h rectangle at the centre; the table random,
// with 0 staying 0 when confined is 1 (activity stays in the rectangle).
bench_space make_random_space(int32_t side, int32_t w, int32_t h, int confined) {
    bench_space space = make_space(side, side);
    std::mt19937 random(12345);
    for (int i = 0; i < NUM_SITUATIONS; ++i) {
        int cell = i / (NUM_SITUATIONS / NUM_STATES);
        space.rule_table[i] = confined ? (cell == 0 ? 0 : 1 + static_cast<int32_t>(random() % 8))
                                       : static_cast<int32_t>(random() % 9);
    }
    int32_t x0 = (side - w) / 2;
    int32_t y0 = (side - h) / 2;
    for (int32_t y = y0; y < y0 + h; ++y) {
        for (int32_t x = x0; x < x0 + w; ++x) {
            space.cells[static_cast<size_t>(y) * side + x] = static_cast<int32_t>(random() % 9);
        }
    }
    return space;
}

void count_cells(benchmark::State& state, const bench_space& space) {
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(space.info.space_width) *
                            space.info.space_height);
}

void BM_default_example_step(benchmark::State& state) {
    bench_space space = make_example_space(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        step_generation(&space.info, space.cells.data(), space.rule_table.data(), &space.memory);
        benchmark::ClobberMemory();
    }
    count_cells(state, space);
}

void BM_default_example_reference(benchmark::State& state) {
    bench_space space = make_example_space(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        reference_step_generation(&space.info, space.cells.data(), space.rule_table.data());
        benchmark::ClobberMemory();
    }
    count_cells(state, space);
}

void BM_busy_region_8192_production(benchmark::State& state) {
    bench_space space = make_random_space(8192, 30, 30, 1);
    step_generation(&space.info, space.cells.data(), space.rule_table.data(), &space.memory);
    for (auto _ : state) {
        step_generation(&space.info, space.cells.data(), space.rule_table.data(), &space.memory);
        benchmark::ClobberMemory();
    }
    count_cells(state, space);
}

void BM_busy_region_8192_reference(benchmark::State& state) {
    bench_space space = make_random_space(8192, 30, 30, 1);
    for (auto _ : state) {
        reference_step_generation(&space.info, space.cells.data(), space.rule_table.data());
        benchmark::ClobberMemory();
    }
    count_cells(state, space);
}

int32_t team_size(benchmark::State& state) {
    return state.range(1) == 0 ? count_usable_cores() : static_cast<int32_t>(state.range(1));
}

// A random side x side field on a team; the first, fresh generation is
// outside the timing.
void BM_random_step_on_team(benchmark::State& state) {
    int32_t side = static_cast<int32_t>(state.range(0));
    bench_space space = make_random_space(side, side, side, 0);
    step_team* team = start_step_team(team_size(state));
    compute_generation_on_team(&space.info, space.cells.data(), space.rule_table.data(), &space.memory, team);
    exchange_planes(&space.info);
    for (auto _ : state) {
        compute_generation_on_team(&space.info, space.cells.data(), space.rule_table.data(), &space.memory, team);
        exchange_planes(&space.info);
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = count_team_threads(team);
    stop_step_team(team);
    count_cells(state, space);
}

void BM_random_ring_marks_on_team(benchmark::State& state) {
    int32_t side = static_cast<int32_t>(state.range(0));
    bench_space space = make_random_space(side, side, side, 0);
    std::vector<int32_t> buffer(space.cells.size());
    step_team* team = start_step_team(team_size(state));
    for (auto _ : state) {
        compute_ring_marks_on_team(&space.info, space.cells.data(), buffer.data(), team);
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = count_team_threads(team);
    stop_step_team(team);
    count_cells(state, space);
}

}  // namespace

// The same generations (200 to 20 200) in both spaces: the cost of a
// generation of the example changes as it runs.
BENCHMARK(BM_default_example_step)->Arg(200)->Arg(8192)->Unit(benchmark::kMicrosecond)->Iterations(20000);
BENCHMARK(BM_default_example_reference)->Arg(200)->Unit(benchmark::kMicrosecond)->Iterations(20000);
BENCHMARK(BM_busy_region_8192_production)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_busy_region_8192_reference)->Unit(benchmark::kMicrosecond)->Iterations(5);
BENCHMARK(BM_random_step_on_team)
    ->ArgsProduct({{4096}, {1, 2, 4, 8, 0}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_random_ring_marks_on_team)
    ->ArgsProduct({{4096}, {1, 4, 8, 0}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
