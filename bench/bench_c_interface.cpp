// Stepping through the C interface (kessarin_step on a handle of the shared
// library) against stepping the engine directly (step_cell_space on a
// cell_space of its own), side by side: the same space,
// the same random complete rule, the same soup, the same thread count
// (the machine's usable cores fitted to the space). The interface must add
// no copy per generation: the two run within a few per cent.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "kessarin/kessarin.h"
#include "rules/rule_table.h"
#include "space/cell_space.h"
#include "space/random_fill.h"
#include "space/step_team.h"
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
    return fit_team_threads(side, side, count_usable_cores());
}

// The engine's record of one run, set up as the batch tool sets it up.
struct engine_run {
    cell_space* space = nullptr;
    int32_t threads = 0;

    engine_run(benchmark::State& state, int32_t side, int32_t asked_threads) {
        const std::string& rule = get_rule_text();
        const text_source source = {"random.rule", rule.data(), rule.size()};
        threads = choose_threads(side, asked_threads);
        engine_error error;
        space = open_cell_space(side, side, threads, &error);
        if (space == nullptr || !load_space_rules(space, &source, &error) ||
            !fill_random_region(space, side, side, SOUP_DENSITY, SOUP_SEED, &error)) {
            state.SkipWithError(error.message);
        }
    }
    ~engine_run() { close_cell_space(space); }
    engine_run(const engine_run&) = delete;
    engine_run& operator=(const engine_run&) = delete;

    void step() { step_cell_space(space); }
};

// The same space as a handle of the C interface; nullptr after its message
// when it cannot be had.
kessarin_space* open_interface_run(benchmark::State& state, int32_t side) {
    const std::string& rule = get_rule_text();
    kessarin_source source = {"random.rule", rule.data(), rule.size()};
    kessarin_error error;
    kessarin_space* space = kessarin_open(side, side, &source, &error);
    if (space == nullptr || kessarin_random_fill(space, SOUP_DENSITY, 0, 0, SOUP_SEED) != KESSARIN_OK) {
        state.SkipWithError(space == nullptr ? error.message : kessarin_last_error(space));
        kessarin_close(space);
        return nullptr;
    }
    return space;
}

void BM_step_engine_directly(benchmark::State& state) {
    const int32_t side = static_cast<int32_t>(state.range(0));
    engine_run run(state, side, static_cast<int32_t>(state.range(1)));
    if (run.space == nullptr) return;
    for (auto _ : state) run.step();
    state.counters["threads"] = run.threads;
    state.SetItemsProcessed(state.iterations() * side * side);
}

void BM_step_c_interface(benchmark::State& state) {
    const int32_t side = static_cast<int32_t>(state.range(0));
    kessarin_space* space = open_interface_run(state, side);
    if (space == nullptr) return;
    const int32_t threads = static_cast<int32_t>(state.range(1));
    for (auto _ : state) kessarin_step(space, 1, threads);
    kessarin_close(space);
    state.counters["threads"] = choose_threads(side, threads);
    state.SetItemsProcessed(state.iterations() * side * side);
}

// Both side by side in one loop: each iteration steps the engine's run and
// the handle one generation each, in turns, and times both; the counter
// ratio is the median over the iterations of the interface's time over the
// engine's, so that the machine's other work, which comes and goes over
// seconds, falls on both alike.
void BM_step_pair_ratio(benchmark::State& state) {
    const int32_t side = static_cast<int32_t>(state.range(0));
    const int32_t threads = static_cast<int32_t>(state.range(1));
    engine_run run(state, side, threads);
    if (run.space == nullptr) return;
    kessarin_space* space = open_interface_run(state, side);
    if (space == nullptr) return;
    std::vector<double> ratios;
    int turn = 0;
    for (auto _ : state) {
        double seconds[2];
        for (int i = 0; i < 2; ++i) {
            const int which = (i + turn) % 2;  // who goes first alternates
            auto start = std::chrono::steady_clock::now();
            if (which == 0) {
                run.step();
            } else {
                kessarin_step(space, 1, threads);
            }
            seconds[which] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        turn ^= 1;
        ratios.push_back(seconds[1] / seconds[0]);
    }
    kessarin_close(space);
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
    state.counters["threads"] = run.threads;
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
BENCHMARK(BM_step_pair_ratio)
    ->Args({1000, 0})->Args({1000, 1})->Args({4096, 0})->Args({4096, 1})
    ->Unit(benchmark::kMicrosecond)->UseRealTime();
