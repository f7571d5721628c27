// Drawing against not drawing: generations of a random 1000 x 1000 image
// under the default rules (the work of the whole program with drawing on
// and off), through simulate_cell on the memory driver at blocks of 1 and
// 2 pixels, and the same generations with drawing off; then the first
// drawing of a random 4096 x 4096 space; the same soup settled into
// debris. bench/bench-drawing.sh runs the
// whole program the same way. A program of its own (kessarin_bench_drawing):
// it needs the view, which the engine's benchmark program does without.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/graphics_kit/grx.h"
#include "display/step_drawing.h"
#include "display/space_info.h"
#include "rules/rule_table.h"
#include "space/cell_space.h"

namespace {

// Generations of one measured iteration, each run from the same first one.
constexpr int DRAWN_GENERATIONS = 50;

// A random side x side space under the default rules, laid out on a
// screen just large enough at pixel blocks of pixel (1 when pixel is 0,
// drawing off), with its colours set and the first generation drawn.
struct drawn_space {
    space_info info;
    cell_space* space = nullptr;
    cell_state* cells = nullptr;
    int32_t* ring_marks = nullptr;
    step_memory memory;
    std::vector<int32_t> rule_table = std::vector<int32_t>(NUM_SITUATIONS);
    std::vector<cell_state> first;  // the first generation, for each iteration

    drawn_space(int32_t side, int32_t pixel) {
        setenv("GRX20DRV", "memory", 1);
        set_default_space_info(&info);
        info.space_width = info.space_height = side;
        info.pixel_size = pixel == 0 ? 1 : pixel;
        info.screen_width = info.screen_height = side * info.pixel_size;
        info.display_on = pixel == 0 ? 0 : 1;
        engine_error error;
        space = open_cell_space(side, side, 1, &error);
        const std::string rule_name = std::string(KESSARIN_SOURCE_DIR) + "/examples/rulekess";
        const text_source rule = make_file_source(rule_name.c_str());
        if (space == nullptr || !load_space_rules(space, &rule, &error)) std::abort();
        info.space = space;
        cells = space->cells;
        ring_marks = space->ring_marks;
        rule_table.assign(space->rule_table, space->rule_table + NUM_SITUATIONS);
        memory = space->memory;
        std::mt19937 random(1000);
        first.resize(static_cast<size_t>(side) * side);
        for (cell_state& cell : first) cell = static_cast<cell_state>(random() % 9);
        open_window(&info);
        set_color(&info);
    }
    ~drawn_space() {
        GrSetMode(GR_MODE_TEXT);
        close_cell_space(space);
    }

    // Back to the first generation, drawn, with a fresh step memory.
    void restart() {
        size_t plane = first.size();
        std::copy(first.begin(), first.end(), cells + space->current_plane);
        std::fill(cells + space->next_plane, cells + space->next_plane + plane, 0);
        forget_step_memory(&memory);
        display_all_cell(&info, cells);
    }
};

// range(0): the pixel size, 0 for drawing off.
void BM_generation_random_1000(benchmark::State& state) {
    drawn_space space(1000, static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        space.restart();
        state.ResumeTiming();
        for (int generation = 0; generation < DRAWN_GENERATIONS; ++generation) {
            simulate_cell(&space.info, space.cells, space.rule_table.data(), &space.memory);
        }
    }
    state.SetItemsProcessed(state.iterations() * DRAWN_GENERATIONS);  // generations a second
}
BENCHMARK(BM_generation_random_1000)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The same soup once it has settled (after SETTLING generations): debris
// spread over nearly every tile, a few per cent of the cells changing,
// which is what a long run draws. The generations go on from one
// iteration to the next; the soup has fallen into a cycle by then, so
// every stretch of them costs about the same. range(0) as above.
constexpr int SETTLING = 300;

void BM_generation_debris_1000(benchmark::State& state) {
    drawn_space space(1000, static_cast<int32_t>(state.range(0)));
    space.restart();
    for (int generation = 0; generation < SETTLING; ++generation) {
        simulate_cell(&space.info, space.cells, space.rule_table.data(), &space.memory);
    }
    for (auto _ : state) {
        for (int generation = 0; generation < DRAWN_GENERATIONS; ++generation) {
            simulate_cell(&space.info, space.cells, space.rule_table.data(), &space.memory);
        }
    }
    state.SetItemsProcessed(state.iterations() * DRAWN_GENERATIONS);
}
BENCHMARK(BM_generation_debris_1000)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The first drawing of a random 4096 x 4096 space at blocks of 1 pixel.
void BM_display_all_cell_random_4096(benchmark::State& state) {
    drawn_space space(4096, 1);
    space.restart();
    for (auto _ : state) display_all_cell(&space.info, space.cells);
}
BENCHMARK(BM_display_all_cell_random_4096)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
