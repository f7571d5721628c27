// The step's AVX-512 loops over byte planes, built on SIMDe so that they
// run on any processor, against the portable loops: spans of rows at
// every width around the vectors (64 and 32 cells a chunk, 128 a group)
// and the torus's first and last rows and columns, on random fields and
// random complete rule tables; a field that holds every situation of the
// table once; fields of any bytes, states or not; and the first and last
// differing byte at every place of runs around the 64-byte vectors. Every
// plane, table and run ends at a guard page, so a loop that reads or
// writes past its end stops the test. The real AVX-512 and AVX2 loops
// take the same cases where the processor has them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "avx512_on_simde_loops.h"
#include "guarded_array.h"
#include "rules/rule_table.h"
#include "space/byte_rows.h"

namespace {

struct byte_loops {
    std::string name;
    void (*compute)(const byte_band*, int32_t, int32_t);
    int32_t (*first)(const uint8_t*, const uint8_t*, int32_t);
    int32_t (*last)(const uint8_t*, const uint8_t*, int32_t);
};

// The loops checked against the portable ones: the AVX-512 loops on
// SIMDe always, the processor's own where it has them.
std::vector<byte_loops> loops_under_test() {
    std::vector<byte_loops> loops = {{"AVX-512 on SIMDe", compute_byte_span_avx512_simde,
                                      find_first_byte_difference_avx512_simde,
                                      find_last_byte_difference_avx512_simde}};
    if (can_run_step_path(STEP_PATH_AVX512)) {
        loops.push_back({"AVX-512", compute_byte_span_avx512, find_first_byte_difference_avx512,
                         find_last_byte_difference_avx512});
    }
    if (can_run_step_path(STEP_PATH_AVX2)) {
        loops.push_back({"AVX2", compute_byte_span_avx2, find_first_byte_difference_avx2,
                         find_last_byte_difference_avx2});
    }
    return loops;
}

// A current plane and a compact rule table, both ending at guard pages.
struct plane {
    int32_t width, height;
    guarded_values<uint8_t> cells;
    guarded_values<uint8_t> table{COMPACT_TABLE_SIZE};

    plane(int32_t w, int32_t h) : width(w), height(h), cells(static_cast<size_t>(w) * h) {}
};

// Every state anywhere (or every byte, with values 256), and every entry
// of the table a random state.
void fill_at_random(plane* p, std::mt19937* random, uint32_t values = NUM_STATES) {
    for (size_t i = 0; i < p->cells.size(); ++i) p->cells[i] = static_cast<uint8_t>((*random)() % values);
    for (size_t i = 0; i < p->table.size(); ++i) p->table[i] = static_cast<uint8_t>((*random)() % NUM_STATES);
}

// Rows [y0, y1) x columns [x0, x1) of p computed by loop and by the
// portable loop into next planes of 0xEE: the whole planes must agree, so
// the cells outside the span must be left alone by both.
void expect_span(const plane& p, const byte_loops& loop, int32_t y0, int32_t y1, int32_t x0, int32_t x1) {
    const size_t cells = p.cells.size();
    guarded_values<uint8_t> expected(cells), computed(cells);
    std::memset(expected.data(), 0xEE, cells);
    std::memset(computed.data(), 0xEE, cells);
    byte_band band{p.cells.data(), expected.data(), p.width, p.height, y0, y1, p.table.data()};
    compute_byte_span_portable(&band, x0, x1);
    band.next = computed.data();
    loop.compute(&band, x0, x1);
    if (std::memcmp(expected.data(), computed.data(), cells) == 0) return;
    size_t i = 0;
    while (expected[i] == computed[i]) ++i;
    ADD_FAILURE() << loop.name << ", " << p.width << " x " << p.height << ", rows " << y0 << "-" << y1
                  << ", columns " << x0 << "-" << x1 << ": cell " << i % p.width << "," << i / p.width << " is "
                  << int{computed[i]} << ", not " << int{expected[i]};
}

// Column spans of a row of width w that start and end at the torus's
// edges, just inside them, and at lengths around a chunk and a block
// from either end; then a few at random.
std::vector<std::pair<int32_t, int32_t>> column_spans(int32_t w, std::mt19937* random) {
    std::vector<std::pair<int32_t, int32_t>> spans = {{0, w}, {0, 1}, {w - 1, w}};
    if (w > 2) spans.insert(spans.end(), {{1, w}, {0, w - 1}, {1, w - 1}});
    for (int32_t length : {31, 32, 33, 63, 64, 65, 127, 128, 129, 159, 160, 161}) {
        for (int32_t x0 : {0, 1, w - 1 - length, w - length}) {
            if (x0 >= 0 && x0 + length <= w) spans.emplace_back(x0, x0 + length);
        }
    }
    for (int k = 0; k < 6; ++k) {
        const int32_t x0 = static_cast<int32_t>((*random)() % w);
        spans.emplace_back(x0, x0 + 1 + static_cast<int32_t>((*random)() % (w - x0)));
    }
    return spans;
}

TEST(AvxOnSimdeByteRows, SpansAtEveryWidthAroundTheVectorsMatchThePortableLoop) {
    const int32_t widths[] = {1,  2,  3,  4,  5,   7,   31,  32,  33,  34,  35,  63,  64,  65, 66,
                              67, 95, 96, 97, 127, 128, 129, 130, 131, 159, 161, 191, 255, 257, 389};
    std::mt19937 random(2718);
    for (const byte_loops& loop : loops_under_test()) {
        for (int32_t w : widths) {
            for (int32_t h : {1, 2, 3, 5}) {
                plane p(w, h);
                fill_at_random(&p, &random);
                // The whole band, its first row (the last above it) and its
                // last row (the first below it).
                const std::pair<int32_t, int32_t> row_spans[] = {{0, h}, {0, 1}, {h - 1, h}};
                for (auto [x0, x1] : column_spans(w, &random)) {
                    for (auto [y0, y1] : row_spans) expect_span(p, loop, y0, y1, x0, x1);
                }
            }
        }
    }
}

// A caller may write any byte into a plane while a step reads it: the
// loops then write states alone, inside the span alone, and read nothing
// past the table (the paths need not agree on such a plane).
TEST(AvxOnSimdeByteRows, BytesThatAreNoStateStepToStatesInsideTheSpan) {
    std::mt19937 random(1414);
    for (const byte_loops& loop : loops_under_test()) {
        for (int32_t w : {1, 2, 3, 33, 64, 65, 129, 257}) {
            for (int32_t h : {1, 3}) {
                plane p(w, h);
                fill_at_random(&p, &random, 256);
                for (auto [x0, x1] : column_spans(w, &random)) {
                    guarded_values<uint8_t> next(p.cells.size());
                    std::memset(next.data(), 0xEE, next.size());
                    byte_band band{p.cells.data(), next.data(), w, h, 0, h, p.table.data()};
                    loop.compute(&band, x0, x1);
                    for (size_t i = 0; i < next.size(); ++i) {
                        const int32_t x = static_cast<int32_t>(i % w);
                        if (x >= x0 && x < x1) {
                            ASSERT_LT(next[i], NUM_STATES) << loop.name << ", " << w << " x " << h << ", cell " << i;
                        } else {
                            ASSERT_EQ(next[i], 0xEE) << loop.name << ", " << w << " x " << h << ", cell " << i;
                        }
                    }
                }
            }
        }
    }
}

// A field whose bands of three rows hold situations side by side, each
// in its own three columns (left, centre, right in the middle row, above
// and below the centre in the rows around it), so that every one of the
// table's situations is the situation of one inner cell, the largest
// index included; the table random.
TEST(AvxOnSimdeByteRows, EverySituationLooksUpItsOwnEntry) {
    constexpr int32_t PER_BAND = 243, WIDTH = 3 * PER_BAND, BANDS = NUM_SITUATIONS / PER_BAND;
    static_assert(BANDS * PER_BAND == NUM_SITUATIONS);
    plane p(WIDTH, 3 * BANDS);
    std::mt19937 random(3141);
    fill_at_random(&p, &random);
    for (int32_t s = 0; s < NUM_SITUATIONS; ++s) {
        int32_t digits[5], rest = s;  // l, b, r, t, c: the index's digits from the lowest
        for (int32_t& digit : digits) {
            digit = rest % 9;
            rest /= 9;
        }
        const int32_t x = 3 * (s % PER_BAND) + 1;
        uint8_t* middle = p.cells.data() + static_cast<size_t>(3 * (s / PER_BAND) + 1) * WIDTH;
        middle[x - 1] = static_cast<uint8_t>(digits[0]);
        middle[x + WIDTH] = static_cast<uint8_t>(digits[1]);
        middle[x + 1] = static_cast<uint8_t>(digits[2]);
        middle[x - WIDTH] = static_cast<uint8_t>(digits[3]);
        middle[x] = static_cast<uint8_t>(digits[4]);
        ASSERT_EQ(situation_index(digits[4], digits[3], digits[2], digits[1], digits[0]), s);
    }
    for (const byte_loops& loop : loops_under_test()) expect_span(p, loop, 0, p.height, 0, WIDTH);
}

TEST(AvxOnSimdeByteRows, DifferencesAreFoundFirstAndLastAtEveryPlace) {
    std::mt19937 random(1618);
    for (const byte_loops& loop : loops_under_test()) {
        for (int32_t count : {0, 1, 2, 3, 31, 32, 33, 63, 64, 65, 127, 128, 129, 191, 192, 193, 255, 1000}) {
            SCOPED_TRACE(loop.name + ", " + std::to_string(count) + " bytes");
            guarded_values<uint8_t> a(count), b(count);
            for (int32_t k = 0; k < count; ++k) a[k] = b[k] = static_cast<uint8_t>(random());
            EXPECT_EQ(loop.first(a.data(), b.data(), count), count);
            EXPECT_EQ(loop.last(a.data(), b.data(), count), 0);
            for (int32_t k = 0; k < count; ++k) {
                // Any bit, the high one too: the bytes compare unsigned.
                const uint8_t flip = static_cast<uint8_t>(1 + random() % 255);
                b[k] ^= flip;
                EXPECT_EQ(loop.first(a.data(), b.data(), count), k) << "one at " << k;
                EXPECT_EQ(loop.last(a.data(), b.data(), count), k + 1) << "one at " << k;
                const int32_t other = static_cast<int32_t>(random() % count);  // a second one
                if (other != k) {
                    b[other] ^= 0x80;
                    EXPECT_EQ(loop.first(a.data(), b.data(), count), std::min(k, other)) << k << " and " << other;
                    EXPECT_EQ(loop.last(a.data(), b.data(), count), std::max(k, other) + 1) << k << " and " << other;
                    b[other] ^= 0x80;
                }
                b[k] ^= flip;
            }
        }
    }
}

// What a run changed, counted by the AVX-512 loop on SIMDe (and by the
// processor's own loops) as the portable loop counts it: runs ending at a
// guard page, around the vector width and the 127 vectors after which
// the byte tallies are summed, of any bytes and of one state turned into
// another everywhere (a tally lane moving the same way every vector).
// The states of a run and its differences are counted alike.
TEST(AvxOnSimdeByteRows, CountsOfARunAreThoseOfThePortableLoops) {
    struct counters {
        std::string name;
        int64_t (*changes)(const uint8_t*, const uint8_t*, int64_t, int64_t*);
        int64_t (*differences)(const uint8_t*, const uint8_t*, int64_t);
        void (*states)(const uint8_t*, int64_t, int64_t*);
    };
    std::vector<counters> loops = {{"AVX-512 on SIMDe", count_byte_changes_avx512_simde,
                                    count_byte_differences_avx512_simde, count_byte_states_avx512_simde}};
    if (can_run_step_path(STEP_PATH_AVX512)) {
        loops.push_back(
            {"AVX-512", count_byte_changes_avx512, count_byte_differences_avx512, count_byte_states_avx512});
    }
    if (can_run_step_path(STEP_PATH_AVX2)) {
        loops.push_back({"AVX2", count_byte_changes_avx2, count_byte_differences_avx2, count_byte_states_avx2});
    }
    std::mt19937 random(1729);
    for (const counters& loop : loops) {
        const std::string& name = loop.name;
        for (bool one_way : {false, true}) {
            for (int32_t count : {0, 1, 63, 64, 65, 127, 128, 8127, 8128, 8129, 8192, 16257, 20000}) {
                SCOPED_TRACE(name + ", " + std::to_string(count) + " bytes" + (one_way ? ", one way" : ""));
                guarded_values<uint8_t> now(count), before(count);
                for (int32_t k = 0; k < count; ++k) {
                    before[k] = one_way ? 5 : static_cast<uint8_t>(random() % 3 == 0 ? random() : random() % 9);
                    now[k] = one_way ? 0 : random() % 2 == 0 ? before[k] : static_cast<uint8_t>(random() % 9);
                }
                int64_t expected[NUM_STATES] = {}, counted[NUM_STATES] = {};
                const int64_t changed = count_byte_changes_portable(now.data(), before.data(), count, expected);
                EXPECT_EQ(loop.changes(now.data(), before.data(), count, counted), changed);
                for (int s = 0; s < NUM_STATES; ++s) EXPECT_EQ(counted[s], expected[s]) << "state " << s;
                EXPECT_EQ(loop.differences(now.data(), before.data(), count), changed);
                int64_t states[NUM_STATES] = {}, counted_states[NUM_STATES] = {};
                count_byte_states_portable(before.data(), count, states);
                loop.states(before.data(), count, counted_states);
                for (int s = 0; s < NUM_STATES; ++s) EXPECT_EQ(counted_states[s], states[s]) << "state " << s;
            }
        }
    }
}

}  // namespace
