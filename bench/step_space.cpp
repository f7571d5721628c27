// The step's benchmark spaces: see step_space.h. The program's own
// benchmarks are in the other bench/*.cpp; this file registers none.
#include "step_space.h"

#include "reference/reference_step.h"
#include "rules/rule_table.h"
#include "space/cell_space.h"
#include "support/bare_space.h"

step_space make_step_space(int32_t width, int32_t height) {
    step_space space;
    space.info = make_bare_space_info(width, height);
    // Both planes lie end to end in one vector; the cast widens the product before height is
    // multiplied in, so it cannot overflow int32_t.
    space.cells.assign(2 * static_cast<size_t>(width) * height, 0);
    space.rule_table.assign(NUM_SITUATIONS, 0);
    // The storage gets its full size before its address is handed over, since a later resize could
    // move the buffer.
    space.step_storage.resize(count_step_memory_bytes(&space.info));
    set_up_step_memory(&space.info, &space.memory, space.step_storage.data());
    return space;
}

void fill_random_rule(step_space* space, int confined, std::mt19937* random) {
    for (int i = 0; i < NUM_SITUATIONS; ++i) {
        // Situations are grouped by the cell's own state: with 9 states and 59049 situations, i =
        // 6560 gives 0 and i = 6561 gives 1.
        int cell = i / (NUM_SITUATIONS / NUM_STATES);
        space->rule_table[i] = confined ? (cell == 0 ? 0 : 1 + static_cast<int32_t>((*random)() % 8))
                                        : static_cast<int32_t>((*random)() % 9);
    }
}

void fill_random_cells(step_space* space, int32_t x0, int32_t y0, int32_t width, int32_t height,
                       std::mt19937* random) {
    for (int32_t y = y0; y < y0 + height; ++y) {
        for (int32_t x = x0; x < x0 + width; ++x) {
            // The index takes no account of which plane is current and neither wraps nor clips, so
            // fill before stepping and keep the rectangle inside the space.
            space->cells[static_cast<size_t>(y) * space->info.space_width + x] = static_cast<cell_state>((*random)() % 9);
        }
    }
}

void count_cells(benchmark::State& state, const step_space& space) {
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(space.info.space_width) *
                            space.info.space_height);
}

void run_production_step(benchmark::State& state, step_space* space) {
    for (auto _ : state) {
        step_generation(&space->info, space->cells.data(), space->rule_table.data(), &space->memory);
        // Keeps the compiler from dropping the step's stores. Nothing resets the cells, so each
        // iteration continues from the previous one's result.
        benchmark::ClobberMemory();
    }
    count_cells(state, *space);
}

void run_reference_step(benchmark::State& state, step_space* space) {
    for (auto _ : state) {
        reference_step_generation(&space->info, space->cells.data(), space->rule_table.data());
        benchmark::ClobberMemory();
    }
    count_cells(state, *space);
}
