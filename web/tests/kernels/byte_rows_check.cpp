// The page's byte loops (web/wasm/byte_rows_simd.cpp) against the portable
// loops of src/space/byte_rows.cpp, both compiled for WebAssembly and run
// by node (web/tests/byte_rows.test.mjs): spans of rows on widths around
// the chunk (16) and the block (128), one row and one column, every other
// cell of the next plane left alone; the first and last differing byte of
// runs of every length around the chunk; the state counts of runs around
// the tallies' flush (255 chunks); the differences and changes of runs
// around the signed tallies' sum (127 chunks); and planes of bytes that
// are no state (a caller may write them while a step runs), which step to
// states alone and are counted nowhere. Prints each mismatch and ends
// with status 1 if there was one. web/web.mk links the portable loops
// under the names below (reference_*), so that both are in one program.
// With --bench it times the SIMD loops beside the portable ones instead
// (make web-bench prints it).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "rules/rule_table.h"
#include "space/byte_rows.h"

void reference_byte_span(const byte_band* band, int32_t x0, int32_t x1);
int32_t reference_first_difference(const uint8_t* a, const uint8_t* b, int32_t count);
int32_t reference_last_difference(const uint8_t* a, const uint8_t* b, int32_t count);
void reference_count_states(const uint8_t* cells, int64_t count, int64_t counts[NUM_STATES]);
int64_t reference_count_differences(const uint8_t* a, const uint8_t* b, int64_t count);
int64_t reference_count_changes(const uint8_t* now, const uint8_t* before, int64_t count, int64_t net[NUM_STATES]);

namespace {

int mismatches = 0;

void report(const char* what, long long a, long long b, long long c, long long d) {
    if (++mismatches <= 20) std::printf("mismatch: %s %lld %lld %lld %lld\n", what, a, b, c, d);
}

std::vector<uint8_t> random_states(size_t n, std::mt19937* random) {
    std::vector<uint8_t> cells(n);
    for (uint8_t& c : cells) c = static_cast<uint8_t>((*random)() % NUM_STATES);
    return cells;
}

// Rows [y0, y1) x columns [x0, x1) by both loops into next planes of 0xEE,
// compared whole.
void check_stretch(const std::vector<uint8_t>& current, const std::vector<uint8_t>& table, int32_t w, int32_t h,
                   int32_t y0, int32_t y1, int32_t x0, int32_t x1) {
    std::vector<uint8_t> got(current.size(), 0xEE);
    std::vector<uint8_t> expected(current.size(), 0xEE);
    byte_band band{current.data(), got.data(), w, h, y0, y1, table.data()};
    compute_byte_span(&band, x0, x1, choose_step_path());
    band.next = expected.data();
    reference_byte_span(&band, x0, x1);
    for (size_t i = 0; i < got.size(); ++i) {
        if (got[i] != expected[i]) {
            report("span (width, height, x0, x1) ", w, h, x0, x1);
            return;
        }
    }
}

void check_spans(std::mt19937* random) {
    const int32_t widths[] = {1, 2, 3, 15, 16, 17, 18, 31, 32, 33, 63, 64, 65, 127, 128, 129, 130, 144, 145, 300};
    const int32_t heights[] = {1, 2, 3, 7};
    std::vector<uint8_t> table(COMPACT_TABLE_SIZE, 0);
    for (int32_t i = 0; i < NUM_SITUATIONS; ++i) table[i] = static_cast<uint8_t>((*random)() % NUM_STATES);
    for (int32_t w : widths) {
        for (int32_t h : heights) {
            const std::vector<uint8_t> current = random_states(static_cast<size_t>(w) * h, random);
            check_stretch(current, table, w, h, 0, h, 0, w);
            for (int32_t k = 0; k < 40; ++k) {
                int32_t x0 = static_cast<int32_t>((*random)() % w);
                int32_t x1 = x0 + 1 + static_cast<int32_t>((*random)() % (w - x0));
                if (k % 4 == 1) x0 = 0;
                if (k % 4 == 2) x1 = w;
                const int32_t y0 = static_cast<int32_t>((*random)() % h);
                check_stretch(current, table, w, h, y0, y0 + 1 + static_cast<int32_t>((*random)() % (h - y0)), x0, x1);
            }
        }
    }
}

// Both loops' first and last difference of a + offset and b + offset over
// n bytes.
void compare_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int32_t offset, int32_t n,
                        int32_t place) {
    const step_path path = choose_step_path();
    const int32_t first = find_first_byte_difference(a.data() + offset, b.data() + offset, n, path);
    const int32_t last = find_last_byte_difference(a.data() + offset, b.data() + offset, n, path);
    if (first != reference_first_difference(a.data() + offset, b.data() + offset, n)) {
        report("first difference (length, offset, place, got)", n, offset, place, first);
    }
    if (last != reference_last_difference(a.data() + offset, b.data() + offset, n)) {
        report("last difference (length, offset, place, got)", n, offset, place, last);
    }
}

// Planes of any bytes, 255 among them: every cell of the stretch a
// state, every other cell left alone.
void check_bytes_that_are_no_state(std::mt19937* random) {
    std::vector<uint8_t> table(COMPACT_TABLE_SIZE, 0);
    for (int32_t i = 0; i < NUM_SITUATIONS; ++i) table[i] = static_cast<uint8_t>((*random)() % NUM_STATES);
    for (int32_t w : {1, 2, 17, 40, 300}) {
        const int32_t h = 4;
        std::vector<uint8_t> current(static_cast<size_t>(w) * h);
        for (uint8_t& cell : current) cell = (*random)() % 2 == 0 ? 255 : static_cast<uint8_t>((*random)());
        std::vector<uint8_t> next(current.size(), 0xEE);
        const int32_t x0 = w > 2 ? 1 : 0;
        byte_band band{current.data(), next.data(), w, h, 1, h, table.data()};
        compute_byte_span(&band, x0, w, choose_step_path());
        for (int32_t i = 0; i < w * h; ++i) {
            const bool inside = i >= w && i % w >= x0;
            if (inside ? next[i] >= NUM_STATES : next[i] != 0xEE) report("a byte that is no state (width, cell, inside, got)", w, i, inside, next[i]);
        }
    }
}

// Every run length 0 .. 80 and a long one, from a few alignments, with no
// difference, one at each place, and one at each place beside one in the
// middle; the bytes beyond the run differ, which the loops must not see.
void check_differences(std::mt19937* random) {
    std::vector<int32_t> lengths;
    for (int32_t n = 0; n <= 80; ++n) lengths.push_back(n);
    lengths.push_back(1000);
    for (int32_t n : lengths) {
        for (int32_t offset = 0; offset < 4; ++offset) {
            const size_t size = static_cast<size_t>(offset) + n + 32;
            const std::vector<uint8_t> a = random_states(size, random);
            std::vector<uint8_t> b = a;
            for (size_t i = 0; i < size; ++i) {
                if (i < static_cast<size_t>(offset) || i >= static_cast<size_t>(offset) + n) b[i] ^= 1;
            }
            compare_difference(a, b, offset, n, -1);
            for (int32_t place = 0; place < n; ++place) {
                b[offset + place] ^= 4;
                compare_difference(a, b, offset, n, place);
                b[offset + n / 2] ^= 2;
                compare_difference(a, b, offset, n, place);
                b[offset + n / 2] ^= 2;
                b[offset + place] ^= 4;
            }
        }
    }
}

// Both loops' counts of n cells from offset, added to counts already there.
void compare_counts(const std::vector<uint8_t>& cells, int64_t offset, int64_t n) {
    int64_t got[NUM_STATES];
    int64_t expected[NUM_STATES];
    for (int s = 0; s < NUM_STATES; ++s) got[s] = expected[s] = 1000 + s;
    count_byte_states(cells.data() + offset, n, got, choose_step_path());
    reference_count_states(cells.data() + offset, n, expected);
    for (int s = 0; s < NUM_STATES; ++s) {
        if (got[s] != expected[s]) report("count (length, offset, state, got)", n, offset, s, got[s]);
    }
}

// Lengths 0 .. 100 and around a flush of the byte tallies (4080 cells),
// of random states, of one state only (whose tally fills first), and of
// any bytes (those that are no state counted nowhere).
void check_counts(std::mt19937* random) {
    std::vector<int64_t> lengths;
    for (int64_t n = 0; n <= 100; ++n) lengths.push_back(n);
    for (int64_t n : {4079, 4080, 4081, 4096, 8161, 100000}) lengths.push_back(n);
    for (int64_t n : lengths) {
        for (int64_t offset : {0, 1, 3}) {
            compare_counts(random_states(static_cast<size_t>(offset + n), random), offset, n);
            for (uint8_t state : {0, 8, 255}) compare_counts(std::vector<uint8_t>(static_cast<size_t>(offset + n), state), offset, n);
            std::vector<uint8_t> bytes(static_cast<size_t>(offset + n));
            for (uint8_t& b : bytes) b = static_cast<uint8_t>((*random)() % 12);
            compare_counts(bytes, offset, n);
        }
    }
}

// Both loops' differences and changes of n cells, now against before:
// what a sample counts after a step.
void compare_changes(const std::vector<uint8_t>& now, const std::vector<uint8_t>& before, int64_t n) {
    int64_t got[NUM_STATES] = {};
    int64_t expected[NUM_STATES] = {};
    const int64_t changed = count_byte_changes(now.data(), before.data(), n, got, choose_step_path());
    const int64_t expected_changed = reference_count_changes(now.data(), before.data(), n, expected);
    if (changed != expected_changed) report("changes (length, got, expected)", n, changed, expected_changed, 0);
    for (int s = 0; s < NUM_STATES; ++s) {
        if (got[s] != expected[s]) report("changes (length, state, got, expected)", n, s, got[s], expected[s]);
    }
    const int64_t differ = count_byte_differences(now.data(), before.data(), n, choose_step_path());
    if (differ != expected_changed) report("differences (length, got, expected)", n, differ, expected_changed, 0);
}

// Lengths 0 .. 100 and around a sum of the signed tallies (2032 cells):
// random states of which about half changed, one state turned into
// another everywhere (every tally lane moves the same way), and any bytes.
void check_changes(std::mt19937* random) {
    std::vector<int64_t> lengths;
    for (int64_t n = 0; n <= 100; ++n) lengths.push_back(n);
    for (int64_t n : {2031, 2032, 2033, 4064, 100000}) lengths.push_back(n);
    for (int64_t n : lengths) {
        std::vector<uint8_t> before = random_states(static_cast<size_t>(n), random);
        std::vector<uint8_t> now = before;
        for (uint8_t& c : now) c = (*random)() % 2 == 0 ? c : static_cast<uint8_t>((*random)() % NUM_STATES);
        compare_changes(now, before, n);
        const std::vector<uint8_t> eights(static_cast<size_t>(n), 8), twos(static_cast<size_t>(n), 2);
        compare_changes(eights, twos, n);
        for (uint8_t& c : now) c = static_cast<uint8_t>((*random)() % 12);
        compare_changes(now, before, n);
    }
}

// The best of five timings of rounds calls of each of the two loops,
// interleaved: the ratio of the second's time to the first's.
template <typename simd_loop, typename portable_loop>
double best_ratio(int rounds, simd_loop simd, portable_loop portable, double* simd_seconds) {
    double best[2] = {1e9, 1e9};
    for (int k = 0; k < 5; ++k) {
        auto start = std::chrono::steady_clock::now();
        for (int r = 0; r < rounds; ++r) simd();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        for (int r = 0; r < rounds; ++r) portable();
        const double p = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best[0] = s < best[0] ? s : best[0];
        best[1] = p < best[1] ? p : best[1];
    }
    *simd_seconds = best[0] / rounds;
    return best[1] / best[0];
}

// The three byte loops on a random 1000 x 1000 plane, SIMD beside
// portable: the span of the whole plane, the first difference of two
// planes that differ in their last byte only, the counts of the plane.
void bench_loops(std::mt19937* random) {
    const int32_t size = 1000;
    const int64_t cells = static_cast<int64_t>(size) * size;
    std::vector<uint8_t> table(COMPACT_TABLE_SIZE, 0);
    for (int32_t i = 0; i < NUM_SITUATIONS; ++i) table[i] = static_cast<uint8_t>((*random)() % NUM_STATES);
    const std::vector<uint8_t> current = random_states(static_cast<size_t>(cells), random);
    std::vector<uint8_t> other = current;
    other.back() ^= 1;
    std::vector<uint8_t> next(current.size());
    const byte_band band{current.data(), next.data(), size, size, 0, size, table.data()};
    const step_path path = choose_step_path();
    volatile int64_t sink = 0;
    int64_t counts[NUM_STATES] = {};
    double seconds = 0;
    const double span = best_ratio(
        20, [&] { compute_byte_span(&band, 0, size, path); }, [&] { reference_byte_span(&band, 0, size); }, &seconds);
    std::printf("  the span of a band   %6.2f x as fast (%.2f ns a cell)\n", span, seconds * 1e9 / cells);
    const double first = best_ratio(
        20, [&] { sink = sink + find_first_byte_difference(current.data(), other.data(), static_cast<int32_t>(cells), path); },
        [&] { sink = sink + reference_first_difference(current.data(), other.data(), static_cast<int32_t>(cells)); },
        &seconds);
    std::printf("  the first difference %6.2f x as fast (%.3f ns a cell)\n", first, seconds * 1e9 / cells);
    const double count = best_ratio(
        20, [&] { count_byte_states(current.data(), cells, counts, path); },
        [&] { reference_count_states(current.data(), cells, counts); }, &seconds);
    std::printf("  the state counts     %6.2f x as fast (%.3f ns a cell)\n", count, seconds * 1e9 / cells);
}

}  // namespace

int main(int argc, char** argv) {
    std::mt19937 random(29);
    if (argc > 1 && std::strcmp(argv[1], "--bench") == 0) {
        bench_loops(&random);
        return 0;
    }
    check_spans(&random);
    check_bytes_that_are_no_state(&random);
    check_differences(&random);
    check_counts(&random);
    check_changes(&random);
    if (mismatches != 0) {
        std::printf("%d mismatches\n", mismatches);
        return 1;
    }
    std::printf("the byte loops agree\n");
    return 0;
}
