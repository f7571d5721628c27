// Ring highlighting: the production scan (worklist) against the literal
// passes, marks only (drawing off: both draw with the same loop), on
//   - a spiral open chain filling most of the space, the slowest case of the
//     passes: about half the chain's length in passes over the whole space;
//   - a random field of the states 0 to 8;
//   - the default 200 x 200 space with a few rings, a broken ring and noise.
// Each reports cells per second (cells of the space per scan).
//
// The literal passes on the 500 x 500 and 1000 x 1000 spirals take 20
// seconds and minutes (about 250 000 passes over a million cells for the
// latter); they run only when KESSARIN_BENCH_SLOW is set in the
// environment. The 250 x 250 spiral shows the ratio by default.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "space/cell_space.h"
#include "reference/reference_ring_marks.h"
#include "space/ring_marks.h"
#include "support/bare_space.h"

namespace {

struct bench_space {
    cell_space info;
    std::vector<cell_state> cells;
    std::vector<int32_t> buffer;
};

// A square space of side cells, all 0, drawing off.
bench_space make_space(int32_t side) {
    bench_space s;
    s.info = make_bare_space_info(side, side);
    s.cells.assign(2 * static_cast<size_t>(side * side), 0);
    s.buffer.assign(s.cells.size(), 0);
    return s;
}

bench_space make_spiral_space(int32_t side) {
    bench_space s = make_space(side);
    make_spiral_chain(s.cells.data(), side, side);
    return s;
}

bench_space make_random_space(int32_t side) {
    bench_space s = make_space(side);
    std::mt19937 rng(20240611u);
    for (int32_t i = 0; i < side * side; i++) s.cells[i] = static_cast<cell_state>(rng() % 9u);
    return s;
}

// Draws the border of the rectangle (x0, y0) to (x1, y1) in state 2.
void draw_border(bench_space* s, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int32_t w = s->info.space_width;
    for (int32_t x = x0; x <= x1; x++) s->cells[y0 * w + x] = s->cells[y1 * w + x] = 2;
    for (int32_t y = y0; y <= y1; y++) s->cells[y * w + x0] = s->cells[y * w + x1] = 3;
}

// The default space: five rings, one ring broken by a spur (it vanishes
// over about half its length in passes), and sparse cells of the other
// states, which are never candidates.
bench_space make_few_rings_space() {
    bench_space s = make_space(200);
    std::mt19937 rng(7u);
    const int32_t others[] = {1, 4, 5, 6, 7, 8};
    for (int32_t i = 0; i < 200 * 200; i++) {
        if (rng() % 10u == 0) s.cells[i] = static_cast<cell_state>(others[rng() % 6u]);
    }
    draw_border(&s, 10, 10, 60, 40);
    draw_border(&s, 100, 20, 101, 21);
    draw_border(&s, 120, 120, 190, 190);
    draw_border(&s, 20, 150, 40, 170);
    draw_border(&s, 150, 60, 160, 100);
    draw_border(&s, 50, 80, 110, 130);
    s.cells[105 * 200 + 111] = 2;  // the spur on the right edge of the last one
    return s;
}

void report_cells(benchmark::State& state, const bench_space& s) {
    state.counters["cells"] = benchmark::Counter(static_cast<double>(s.info.space_width * s.info.space_height),
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

void run_production(benchmark::State& state, bench_space s) {
    for (auto _ : state) {
        compute_ring_marks(&s.info, s.cells.data(), s.buffer.data());
        benchmark::DoNotOptimize(s.buffer.data());
    }
    report_cells(state, s);
}

void run_literal(benchmark::State& state, bench_space s) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(reference_ring_marks(&s.info, s.cells.data(), s.buffer.data()));
    }
    report_cells(state, s);
}

void BM_ring_marks_spiral_production(benchmark::State& state) {
    run_production(state, make_spiral_space(static_cast<int32_t>(state.range(0))));
}
void BM_ring_marks_spiral_literal(benchmark::State& state) {
    run_literal(state, make_spiral_space(static_cast<int32_t>(state.range(0))));
}
void BM_ring_marks_random_production(benchmark::State& state) { run_production(state, make_random_space(1000)); }
void BM_ring_marks_random_literal(benchmark::State& state) { run_literal(state, make_random_space(1000)); }
void BM_ring_marks_few_rings_production(benchmark::State& state) { run_production(state, make_few_rings_space()); }
void BM_ring_marks_few_rings_literal(benchmark::State& state) { run_literal(state, make_few_rings_space()); }

BENCHMARK(BM_ring_marks_spiral_production)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ring_marks_spiral_literal)->Arg(250)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ring_marks_random_production)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ring_marks_random_literal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ring_marks_few_rings_production)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ring_marks_few_rings_literal)->Unit(benchmark::kMicrosecond);

// The literal passes on the larger spirals, only on request: about 20
// seconds for 500 x 500 and several minutes for 1000 x 1000.
[[maybe_unused]] const bool slow_registered = [] {
    if (std::getenv("KESSARIN_BENCH_SLOW") != nullptr) {
        benchmark::RegisterBenchmark("BM_ring_marks_spiral_literal", BM_ring_marks_spiral_literal)
            ->Arg(500)
            ->Arg(1000)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
