// The step's cost against activity and threads, drawing off:
//   - the default example (examples/rulekess, examples/13-2.img placed at
//     the centre as the program places it) in 200 x 200 and 8192 x 8192:
//     the same few cells change a generation in both, so the two should
//     cost about the same;
//   - one 30 x 30 busy region (a random field whose 0 stays 0) in
//     8192 x 8192, production against the literal step;
//   - a random field of 4096 x 4096 and 8192 x 8192 on the step team with
//     1, 2, 4, 8 and all usable threads (the argument; 0 means all), and
//     8192 x 8192 on each vector path, beside a copy of a plane on a team
//     of the same size (the floor);
//   - ring marks of a random 4096 x 4096 field on the team;
//   - settled debris against a busy field, 1000 x 1000 on one thread: the
//     default rules on the batch tool's soup --random 0.5 --seed 3 after
//     its transient (scattered blinkers, under 1 % of the cells changing),
//     and a random complete table on random states (about 89 % change).
//     Run them together: debris / busy is the figure.
// Items are cells of the space, so items per second compare spaces.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/ending_engine.h"
#include "space/cell_space.h"
#include "images/image_file.h"
#include "rules/rule_table.h"
#include "space/cell_space.h"
#include "space/byte_rows.h"
#include "space/random_fill.h"
#include "space/ring_marks.h"
#include "space/step_team.h"
#include "step_space.h"
#include "system/machine.h"

namespace {

// The default example in a side x side space, run for 200 generations so
// that the first generation's whole computation is behind it.
step_space make_example_space(int32_t side) {
    const std::string examples = std::string(KESSARIN_SOURCE_DIR) + "/examples/";
    step_space space = make_step_space(side, side);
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
step_space make_random_space(int32_t side, int32_t w, int32_t h, int confined) {
    step_space space = make_step_space(side, side);
    std::mt19937 random(12345);
    fill_random_rule(&space, confined, &random);
    fill_random_cells(&space, (side - w) / 2, (side - h) / 2, w, h, &random);
    return space;
}

void BM_default_example_step(benchmark::State& state) {
    step_space space = make_example_space(static_cast<int32_t>(state.range(0)));
    run_production_step(state, &space);
}

void BM_default_example_reference(benchmark::State& state) {
    step_space space = make_example_space(static_cast<int32_t>(state.range(0)));
    run_reference_step(state, &space);
}

void BM_busy_region_8192_production(benchmark::State& state) {
    step_space space = make_random_space(8192, 30, 30, 1);
    step_generation(&space.info, space.cells.data(), space.rule_table.data(), &space.memory);
    run_production_step(state, &space);
}

void BM_busy_region_8192_reference(benchmark::State& state) {
    step_space space = make_random_space(8192, 30, 30, 1);
    run_reference_step(state, &space);
}

int32_t team_size(benchmark::State& state) {
    return state.range(1) == 0 ? count_usable_cores() : static_cast<int32_t>(state.range(1));
}

// A random side x side field on a team; the first, fresh generation is
// outside the timing.
void BM_random_step_on_team(benchmark::State& state) {
    int32_t side = static_cast<int32_t>(state.range(0));
    step_space space = make_random_space(side, side, side, 0);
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

// The same on a chosen path (the third argument: 1 AVX2, 2 AVX-512), so
// that the loops of both are timed on a processor that has AVX-512.
void BM_random_step_on_path(benchmark::State& state) {
    int32_t side = static_cast<int32_t>(state.range(0));
    const step_path path = static_cast<step_path>(state.range(2));
    if (!can_run_step_path(path)) {
        state.SkipWithError("this processor cannot run the path");
        return;
    }
    step_space space = make_random_space(side, side, side, 0);
    step_team* team = start_step_team(team_size(state));
    auto step = [&] {
        compute_generation_on_team_path(&space.info, space.cells.data(), space.rule_table.data(), &space.memory, team,
                                        path);
        exchange_planes(&space.info);
    };
    step();
    for (auto _ : state) {
        step();
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = count_team_threads(team);
    stop_step_team(team);
    count_cells(state, space);
}

// The floor of BM_random_step_on_team: one plane copied into the other in
// bands of rows on a team of the same size, as the step shares its rows.
void BM_copy_plane_on_team(benchmark::State& state) {
    struct bands {
        const cell_state* from;
        cell_state* to;
        size_t band_cells;
        size_t cells;
    };
    const size_t side = static_cast<size_t>(state.range(0));
    std::vector<cell_state> from(side * side, 3), to(side * side, 0);
    step_team* team = start_step_team(team_size(state));
    const int32_t pieces = 4 * count_team_threads(team);
    bands b{from.data(), to.data(), (side * side + pieces - 1) / pieces, side * side};
    auto copy = [](void* context, int32_t piece) {
        const bands* c = static_cast<const bands*>(context);
        const size_t first = static_cast<size_t>(piece) * c->band_cells;
        if (first >= c->cells) return;
        const size_t n = first + c->band_cells > c->cells ? c->cells - first : c->band_cells;
        std::memcpy(c->to + first, c->from + first, n * sizeof(cell_state));
    };
    for (auto _ : state) {
        run_pieces_on_team(team, pieces, copy, &b);
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = count_team_threads(team);
    stop_step_team(team);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(side * side));
}

void BM_random_ring_marks_on_team(benchmark::State& state) {
    int32_t side = static_cast<int32_t>(state.range(0));
    step_space space = make_random_space(side, side, side, 0);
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

// The batch tool's soup of the default rules, --random 0.5 --seed 3, in
// a side x side space, after its transient of about 15 generations.
void BM_settled_debris_step(benchmark::State& state) {
    const int32_t side = static_cast<int32_t>(state.range(0));
    step_space space = make_step_space(side, side);
    load_rule(space.rule_table.data(), (std::string(KESSARIN_SOURCE_DIR) + "/examples/rulekess").c_str());
    set_undefined_rule(space.rule_table.data());
    uint64_t seed = 3;
    const uint64_t threshold = find_fill_threshold(0.5);
    for (int32_t i = 0; i < side * side; ++i) {
        const uint64_t z = next_splitmix64(&seed);
        space.cells[i] = (z >> 11) < threshold ? static_cast<cell_state>(1 + (z & 7)) : 0;
    }
    for (int i = 0; i < 100; ++i) {
        step_generation(&space.info, space.cells.data(), space.rule_table.data(), &space.memory);
    }
    run_production_step(state, &space);
}

// Random states 0-8 in a side x side space under a random complete table.
void BM_busy_random_step(benchmark::State& state) {
    const int32_t side = static_cast<int32_t>(state.range(0));
    step_space space = make_random_space(side, side, side, 0);
    step_generation(&space.info, space.cells.data(), space.rule_table.data(), &space.memory);
    run_production_step(state, &space);
}

}  // namespace

// The same generations (200 to 20 200) in both spaces: the cost of a
// generation of the example changes as it runs.
BENCHMARK(BM_default_example_step)->Arg(200)->Arg(8192)->Unit(benchmark::kMicrosecond)->Iterations(20000);
BENCHMARK(BM_default_example_reference)->Arg(200)->Unit(benchmark::kMicrosecond)->Iterations(20000);
BENCHMARK(BM_busy_region_8192_production)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_busy_region_8192_reference)->Unit(benchmark::kMicrosecond)->Iterations(5);
BENCHMARK(BM_random_step_on_team)
    ->ArgsProduct({{4096, 8192}, {1, 2, 4, 8, 0}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_random_step_on_path)
    ->ArgsProduct({{8192}, {1, 0}, {1, 2}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_copy_plane_on_team)
    ->ArgsProduct({{4096, 8192}, {1, 2, 4, 8, 0}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_random_ring_marks_on_team)
    ->ArgsProduct({{4096}, {1, 4, 8, 0}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
// One generation after another, debris then busy: a run of the two names
// (--benchmark_filter='debris|busy_random' with repetitions) measures both
// under the same load.
BENCHMARK(BM_settled_debris_step)->Arg(250)->Arg(1000)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_busy_random_step)->Arg(250)->Arg(1000)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
