// Stepping through the C interface (kessarin_step on a handle of the shared
// library) against stepping the engine directly (compute_generation_on_team
// and exchange_planes on arrays of its own), side by side: the same space,
// the same random complete rule, the same soup, the same thread count
// (the machine's usable cores fitted to the space). The interface must add
// no copy per generation: the two run within a few per cent.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "batch/random_fill.h"
#include "kessarin/kessarin.h"
#include "rules/rule_table.h"
#include "space/cell_space.h"
#include "space/step_team.h"
#include "support/files.h"
#include "system/machine.h"

namespace {

// A rule file that defines every situation, each rotation class once, with
// a random next state: a complete rule of the rule-file format.
std::string make_random_rule_text() {
    std::mt19937 random(4242);
    std::vector<char> defined(NUM_SITUATIONS, 0);
    std::string text;
    for (int c = 0; c < NUM_STATES; ++c)
        for (int t = 0; t < NUM_STATES; ++t)
            for (int r = 0; r < NUM_STATES; ++r)
                for (int b = 0; b < NUM_STATES; ++b)
                    for (int l = 0; l < NUM_STATES; ++l) {
                        if (defined[situation_index(c, t, r, b, l)]) continue;
                        defined[situation_index(c, t, r, b, l)] = 1;
                        defined[situation_index(c, r, b, l, t)] = 1;
                        defined[situation_index(c, b, l, t, r)] = 1;
                        defined[situation_index(c, l, t, r, b)] = 1;
                        const char line[] = {static_cast<char>('0' + c), static_cast<char>('0' + t),
                                             static_cast<char>('0' + r), static_cast<char>('0' + b),
                                             static_cast<char>('0' + l),
                                             static_cast<char>('0' + static_cast<int>(random() % NUM_STATES)), '\n'};
                        text.append(line, sizeof line);
                    }
    return text;
}

const std::string& get_rule_text() {
    static const std::string text = make_random_rule_text();
    return text;
}

constexpr double SOUP_DENSITY = 0.8;
constexpr uint64_t SOUP_SEED = 99;

// The threads of both: range(1), or 0 for the usable cores fitted to the
// space, as kessarin_step takes 0.
int32_t choose_threads(int32_t side, int32_t asked) {
    if (asked > 0) return asked;
    space_info info;
    set_default_space_info(&info);
    info.space_width = info.space_height = side;
    return fit_team_threads(&info, count_usable_cores());
}

void BM_step_engine_directly(benchmark::State& state) {
    const int32_t side = static_cast<int32_t>(state.range(0));
    const std::string rule_file = make_temp_dir() + "/random.rule";
    write_file(rule_file, get_rule_text());
    space_info info;
    set_default_space_info(&info);
    info.space_width = info.space_height = side;
    info.display_on = 0;
    int32_t* cells;
    int32_t* scan_buffer;
    step_memory memory;
    allocate_cell_arrays(&info, &cells, &scan_buffer, &memory);
    std::vector<int32_t> rule_table(NUM_SITUATIONS);
    load_rule(rule_table.data(), rule_file.c_str());
    set_undefined_rule(rule_table.data());
    fill_random_region(&info, cells, side, side, SOUP_DENSITY, SOUP_SEED);
    const int32_t threads = choose_threads(side, static_cast<int32_t>(state.range(1)));
    step_team* team = start_step_team(threads);
    for (auto _ : state) {
        compute_generation_on_team(&info, cells, rule_table.data(), &memory, team);
        exchange_planes(&info);
    }
    stop_step_team(team);
    state.counters["threads"] = threads;
    state.SetItemsProcessed(state.iterations() * side * side);
    // The arrays of allocate_cell_arrays are the run's, as in the programs.
    std::free(cells);
    std::free(scan_buffer);
}

void BM_step_c_interface(benchmark::State& state) {
    const int32_t side = static_cast<int32_t>(state.range(0));
    const std::string& rule = get_rule_text();
    kessarin_source source = {"random.rule", rule.data(), rule.size()};
    kessarin_error error;
    kessarin_space* space = kessarin_open(side, side, &source, &error);
    if (space == nullptr || kessarin_random_fill(space, SOUP_DENSITY, 0, 0, SOUP_SEED) != KESSARIN_OK) {
        state.SkipWithError(space == nullptr ? error.message : kessarin_last_error(space));
        kessarin_close(space);
        return;
    }
    const int32_t threads = static_cast<int32_t>(state.range(1));
    for (auto _ : state) kessarin_step(space, 1, threads);
    kessarin_close(space);
    state.counters["threads"] = choose_threads(side, threads);
    state.SetItemsProcessed(state.iterations() * side * side);
}

}  // namespace

// Side, threads (0: fitted). Run them interleaved and repeated on a busy
// machine: --benchmark_enable_random_interleaving=true
// --benchmark_repetitions=10 (bench/bench-c-interface.sh).
BENCHMARK(BM_step_engine_directly)
    ->Args({1000, 0})->Args({1000, 1})->Args({4096, 0})->Args({4096, 1})
    ->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_step_c_interface)
    ->Args({1000, 0})->Args({1000, 1})->Args({4096, 0})->Args({4096, 1})
    ->Unit(benchmark::kMicrosecond)->UseRealTime();
