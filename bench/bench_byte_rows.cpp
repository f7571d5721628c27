// The step's loops over byte planes, a whole random field a generation,
// on each path this processor runs (0 portable, 1 AVX2, 2 AVX-512): the
// figures to set against BM_step_random_production, which adds the change
// tracking, and BM_copy_plane. And the counts of a sample: the states of
// a plane and its differences from another, and what a generation of such
// a field changed, which a sample of every generation takes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "rules/rule_table.h"
#include "space/byte_rows.h"

namespace {

void BM_byte_step_random(benchmark::State& state) {
    const int32_t side = static_cast<int32_t>(state.range(0));
    const step_path path = static_cast<step_path>(state.range(1));
    if (!can_run_step_path(path)) {
        state.SkipWithError("this processor cannot run the path");
        return;
    }
    std::mt19937 random(1);
    std::vector<uint8_t> table(COMPACT_TABLE_SIZE, 0);
    for (int32_t i = 0; i < NUM_SITUATIONS; ++i) table[i] = static_cast<uint8_t>(random() % NUM_STATES);
    const size_t cells = static_cast<size_t>(side) * side;
    std::vector<uint8_t> a(cells), b(cells);
    for (uint8_t& cell : a) cell = static_cast<uint8_t>(random() % NUM_STATES);
    for (auto _ : state) {
        byte_band band{a.data(), b.data(), side, side, 0, side, table.data()};
        compute_byte_span(&band, 0, side, path);
        a.swap(b);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cells));
}

// What changed between two random N x N planes (about eight cells in
// nine), counted in one run on path P.
void BM_count_byte_changes(benchmark::State& state) {
    const int32_t side = static_cast<int32_t>(state.range(0));
    const step_path path = static_cast<step_path>(state.range(1));
    if (!can_run_step_path(path)) {
        state.SkipWithError("this processor cannot run the path");
        return;
    }
    std::mt19937 random(2);
    const size_t cells = static_cast<size_t>(side) * side;
    std::vector<uint8_t> now(cells), before(cells);
    for (uint8_t& cell : now) cell = static_cast<uint8_t>(random() % NUM_STATES);
    for (uint8_t& cell : before) cell = static_cast<uint8_t>(random() % NUM_STATES);
    for (auto _ : state) {
        int64_t net[NUM_STATES] = {};
        benchmark::DoNotOptimize(count_byte_changes(now.data(), before.data(), static_cast<int64_t>(cells), net, path));
        benchmark::DoNotOptimize(net);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cells));
}

// The states of a random N x N plane on path P: a sample's counts when
// they are not moved on from the last sample's.
void BM_count_byte_states(benchmark::State& state) {
    const int32_t side = static_cast<int32_t>(state.range(0));
    const step_path path = static_cast<step_path>(state.range(1));
    if (!can_run_step_path(path)) {
        state.SkipWithError("this processor cannot run the path");
        return;
    }
    std::mt19937 random(3);
    const size_t cells = static_cast<size_t>(side) * side;
    std::vector<uint8_t> plane(cells);
    for (uint8_t& cell : plane) cell = static_cast<uint8_t>(random() % NUM_STATES);
    for (auto _ : state) {
        int64_t counts[NUM_STATES] = {};
        count_byte_states(plane.data(), static_cast<int64_t>(cells), counts, path);
        benchmark::DoNotOptimize(counts);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cells));
}

// The cells where two random N x N planes differ, on path P: a sample's
// changed cells when its counts are not moved on.
void BM_count_byte_differences(benchmark::State& state) {
    const int32_t side = static_cast<int32_t>(state.range(0));
    const step_path path = static_cast<step_path>(state.range(1));
    if (!can_run_step_path(path)) {
        state.SkipWithError("this processor cannot run the path");
        return;
    }
    std::mt19937 random(4);
    const size_t cells = static_cast<size_t>(side) * side;
    std::vector<uint8_t> a(cells), b(cells);
    for (uint8_t& cell : a) cell = static_cast<uint8_t>(random() % NUM_STATES);
    for (uint8_t& cell : b) cell = static_cast<uint8_t>(random() % NUM_STATES);
    for (auto _ : state) {
        benchmark::DoNotOptimize(count_byte_differences(a.data(), b.data(), static_cast<int64_t>(cells), path));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cells));
}

}  // namespace

BENCHMARK(BM_count_byte_states)->ArgsProduct({{1000, 4096}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_count_byte_differences)->ArgsProduct({{1000, 4096}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_count_byte_changes)->ArgsProduct({{1000, 4096}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_byte_step_random)->ArgsProduct({{1000, 4096, 8192}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);
