// The bare step on the default example, the work that the main loop does
// with drawing off: bench/bench-main-loop.sh compares the whole process
// against it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "images/image_file.h"
#include "rules/rule_table.h"
#include "space/cell_space.h"

namespace {

// Generations of one measured run; the script runs the program as long.
constexpr int EXAMPLE_GENERATIONS = 20000;

// Steps the default example (examples/rulekess, examples/13-2.img, 200 x 200)
// EXAMPLE_GENERATIONS times with drawing off.
void BM_DefaultExampleBareSteps(benchmark::State& state) {
    const std::string examples = std::string(KESSARIN_SOURCE_DIR) + "/examples/";
    const std::string rule_name = examples + "rulekess";
    const text_source rule = make_file_source(rule_name.c_str());
    for (auto _ : state) {
        state.PauseTiming();
        engine_error error;
        cell_space* space = open_cell_space(200, 200, 1, &error);
        std::string names = examples + "13-2.img";
        if (space == nullptr || !load_space_rules(space, &rule, &error) ||
            !place_image_list(space, names.data(), &error)) {
            state.SkipWithError(error.message);
            close_cell_space(space);
            return;
        }
        state.ResumeTiming();
        for (int generation = 0; generation < EXAMPLE_GENERATIONS; ++generation) {
            step_generation(space, space->cells, space->rule_table, &space->memory);
        }
        benchmark::DoNotOptimize(space->cells[space->current_plane]);
        state.PauseTiming();
        close_cell_space(space);
        state.ResumeTiming();
    }
    state.counters["generations"] = EXAMPLE_GENERATIONS;
}
BENCHMARK(BM_DefaultExampleBareSteps)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
