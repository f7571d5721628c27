// The C interface's cycle skipping on a soup that falls into a cycle: a
// random 1000 x 1000 soup of the default rules (examples/rulekess, density
// 0.5, seed 3; a cycle of period 420 from generation 15). One call of
// kessarin_step computes 10^8 generations with skipping on; beside it, the
// cost of one generation stepped with skipping off, from which computing
// all 10^8 follows (bench/bench-c-cycles.sh).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "kessarin/kessarin.h"

namespace {

constexpr int32_t SOUP_SIDE = 1000;

// The soup as a handle, or nullptr after the benchmark's error.
kessarin_space* open_soup(benchmark::State& state) {
    const std::string rule = std::string(KESSARIN_SOURCE_DIR) + "/examples/rulekess";
    kessarin_source source = {rule.c_str(), nullptr, 0};
    kessarin_error error;
    kessarin_space* space = kessarin_open(SOUP_SIDE, SOUP_SIDE, &source, &error);
    if (space == nullptr || kessarin_random_fill(space, 0.5, 0, 0, 3) != KESSARIN_OK) {
        state.SkipWithError(space == nullptr ? error.message : kessarin_last_error(space));
        kessarin_close(space);
        return nullptr;
    }
    return space;
}

// 10^8 generations in one call, skipping on, from the soup's first
// generation: the search for the cycle and the jump both timed.
void BM_c_interface_soup_skipping(benchmark::State& state) {
    const int32_t threads = static_cast<int32_t>(state.range(0));
    int64_t start = 0, period = 0;
    for (auto _ : state) {
        state.PauseTiming();
        kessarin_space* space = open_soup(state);
        if (space == nullptr) return;
        kessarin_set_cycle_skipping(space, 1);
        state.ResumeTiming();
        if (kessarin_step(space, 100000000, threads) != KESSARIN_OK) state.SkipWithError(kessarin_last_error(space));
        state.PauseTiming();
        kessarin_cycle(space, &start, &period);
        kessarin_close(space);
        state.ResumeTiming();
    }
    state.counters["cycle_start"] = static_cast<double>(start);
    state.counters["cycle_period"] = static_cast<double>(period);
}

// One generation of the soup's first thousand, skipping off.
void BM_c_interface_soup_every_generation(benchmark::State& state) {
    kessarin_space* space = open_soup(state);
    if (space == nullptr) return;
    const int32_t threads = static_cast<int32_t>(state.range(0));
    int64_t done = 0;
    for (auto _ : state) {
        // Back to the first generation now and then: the soup's busy
        // generations, not its cycle, are what is measured.
        if (++done % 1000 == 0) {
            state.PauseTiming();
            kessarin_random_fill(space, 0.5, 0, 0, 3);
            state.ResumeTiming();
        }
        kessarin_step(space, 1, threads);
    }
    kessarin_close(space);
}

}  // namespace

// Threads: 0 (the usable cores fitted to the space) and 1.
BENCHMARK(BM_c_interface_soup_skipping)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_c_interface_soup_every_generation)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
