// The bare step on the default example, the work that the main loop does
// with drawing off: scripts/bench-main-loop.sh compares the whole process
// against it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/space_info.h"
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
    std::vector<int32_t> rule_table(NUM_SITUATIONS);
    load_rule(rule_table.data(), (examples + "rulekess").c_str());
    set_undefined_rule(rule_table.data());
    for (auto _ : state) {
        state.PauseTiming();
        space_info info;
        set_default_space_info(&info);
        info.display_on = 0;
        int32_t *cells = nullptr, *scan_buffer = nullptr;
        step_memory memory;  // its storage, a few KB, is left behind like the program's
        allocate_cell_arrays(&info, &cells, &scan_buffer, &memory);
        std::string names = examples + "13-2.img";
        init_cell(&info, cells, names.data());
        state.ResumeTiming();
        for (int generation = 0; generation < EXAMPLE_GENERATIONS; ++generation) {
            step_generation(&info, cells, rule_table.data(), &memory);
        }
        benchmark::DoNotOptimize(cells[info.current_plane]);
        state.PauseTiming();
        std::free(cells);
        std::free(scan_buffer);
        state.ResumeTiming();
    }
    state.counters["generations"] = EXAMPLE_GENERATIONS;
}
BENCHMARK(BM_DefaultExampleBareSteps)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
