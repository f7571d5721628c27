// The step's loops over planes of one byte a cell, every path this
// processor runs against the literal step: whole planes and random
// stretches of rows on shapes with partial tiles, one row, one column and
// sizes around the vector widths, every other cell of the next plane left
// alone; the first and last differing cell, the state counts and the
// changes of runs of every length around the vector widths.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "reference/reference_step.h"
#include "rules/rule_table.h"
#include "space/byte_rows.h"
#include "support/bare_space.h"

namespace {

const step_path PATHS[] = {STEP_PATH_PORTABLE, STEP_PATH_AVX2, STEP_PATH_AVX512};

std::string name_of(step_path path) {
    return path == STEP_PATH_AVX512 ? "AVX-512" : path == STEP_PATH_AVX2 ? "AVX2" : "portable";
}

struct shape {
    int32_t width, height;
};

// Inner widths (the width less the two wrapping columns) around the
// chunks (16, 32, 64 cells) and groups (128) of the vector loops: one
// chunk less a cell, a chunk, a chunk and a cell, and a group and a half.
const shape SHAPES[] = {{300, 147}, {70, 33}, {5, 3},  {1, 50},  {130, 1}, {2, 2},  {17, 5},  {18, 4},
                        {33, 6},    {34, 3},  {65, 4}, {66, 3},  {67, 5},  {129, 7}, {131, 9}, {161, 2},
                        {194, 3},   {258, 2}, {259, 4}};

// A random plane, the literal next generation of it, and the compact table.
struct step_case {
    std::vector<uint8_t> current;
    std::vector<uint8_t> expected;
    std::vector<uint8_t> table;
};

step_case make_case(shape s, std::mt19937* random) {
    std::vector<int32_t> rules(NUM_SITUATIONS);
    for (int32_t& entry : rules) entry = static_cast<int32_t>((*random)() % NUM_STATES);
    const size_t cells = static_cast<size_t>(s.width) * s.height;
    cell_space info = make_bare_space_info(s.width, s.height);
    std::vector<cell_state> planes(2 * cells);
    step_case c;
    for (size_t i = 0; i < cells; ++i) {
        planes[i] = static_cast<cell_state>((*random)() % NUM_STATES);
        c.current.push_back(static_cast<uint8_t>(planes[i]));
    }
    reference_compute_generation(&info, planes.data(), rules.data());
    for (size_t i = 0; i < cells; ++i) c.expected.push_back(static_cast<uint8_t>(planes[cells + i]));
    c.table.assign(COMPACT_TABLE_SIZE, 0);
    for (int32_t i = 0; i < NUM_SITUATIONS; ++i) c.table[i] = static_cast<uint8_t>(rules[i]);
    return c;
}

// Computes rows [y0, y1) x columns [x0, x1) on path into a next plane of
// 0xEE, and checks those cells against the literal step and every other
// cell for 0xEE.
void expect_stretch(const step_case& c, shape s, step_path path, int32_t y0, int32_t y1, int32_t x0, int32_t x1) {
    std::vector<uint8_t> next(c.current.size(), 0xEE);
    byte_band band{c.current.data(), next.data(), s.width, s.height, y0, y1, c.table.data()};
    compute_byte_span(&band, x0, x1, path);
    for (int32_t y = 0; y < s.height; ++y) {
        for (int32_t x = 0; x < s.width; ++x) {
            const size_t i = static_cast<size_t>(y) * s.width + x;
            const bool inside = y >= y0 && y < y1 && x >= x0 && x < x1;
            ASSERT_EQ(next[i], inside ? c.expected[i] : 0xEE)
                << name_of(path) << " " << s.width << " x " << s.height << ", rows " << y0 << "-" << y1
                << ", columns " << x0 << "-" << x1 << ", cell " << x << "," << y;
        }
    }
}

TEST(ByteRows, EveryPathComputesWhatTheLiteralStepComputes) {
    std::mt19937 random(23);
    for (shape s : SHAPES) {
        const step_case c = make_case(s, &random);
        for (step_path path : PATHS) {
            if (!can_run_step_path(path)) continue;
            expect_stretch(c, s, path, 0, s.height, 0, s.width);
            for (int k = 0; k < 12; ++k) {
                const int32_t x0 = static_cast<int32_t>(random() % s.width);
                const int32_t x1 = x0 + 1 + static_cast<int32_t>(random() % (s.width - x0));
                const int32_t y0 = static_cast<int32_t>(random() % s.height);
                const int32_t y1 = y0 + 1 + static_cast<int32_t>(random() % (s.height - y0));
                expect_stretch(c, s, path, y0, y1, x0, x1);
            }
        }
    }
}

TEST(ByteRows, DifferencesAreFoundFirstAndLastOnEveryPath) {
    std::mt19937 random(7);
    for (int32_t count = 0; count <= 200; ++count) {
        std::vector<uint8_t> a(count), b;
        for (uint8_t& cell : a) cell = static_cast<uint8_t>(random() % NUM_STATES);
        b = a;
        // None, one, or two differences, at the ends too.
        for (int planted = 0; planted <= 2 && planted <= count; ++planted) {
            if (planted > 0) b[random() % count] ^= 1;
            if (planted > 0 && count > 0 && planted == 2) b[count - 1] ^= 4;
            int32_t first = 0, last = count;
            while (first < count && a[first] == b[first]) ++first;
            while (last > 0 && a[last - 1] == b[last - 1]) --last;
            for (step_path path : PATHS) {
                if (!can_run_step_path(path)) continue;
                EXPECT_EQ(find_first_byte_difference(a.data(), b.data(), count, path), first) << name_of(path) << " " << count;
                EXPECT_EQ(find_last_byte_difference(a.data(), b.data(), count, path), last) << name_of(path) << " " << count;
            }
        }
    }
}

// Random runs, and runs of one state, whose tally lanes all grow every
// vector: long enough to pass the 127 vectors after which the AVX-512
// loop sums its byte tallies, several times.
TEST(ByteRows, StatesAreCountedOnEveryPath) {
    std::mt19937 random(11);
    for (bool uniform : {false, true}) {
        for (int64_t count : {0, 1, 31, 32, 33, 64, 65, 1000, 4099, 16320, 16321, 20000}) {
            std::vector<uint8_t> cells(static_cast<size_t>(count));
            int64_t expected[NUM_STATES] = {};
            for (uint8_t& cell : cells) {
                cell = static_cast<uint8_t>(uniform ? 6 : random() % 3 == 0 ? 0 : random() % NUM_STATES);
                ++expected[cell];
            }
            for (step_path path : PATHS) {
                if (!can_run_step_path(path)) continue;
                int64_t counts[NUM_STATES] = {1, 0, 0, 0, 0, 0, 0, 0, 5};  // added to
                count_byte_states(cells.data(), count, counts, path);
                for (int s = 0; s < NUM_STATES; ++s) {
                    EXPECT_EQ(counts[s], expected[s] + (s == 0 ? 1 : s == 8 ? 5 : 0))
                        << name_of(path) << " " << count << (uniform ? " of one state" : "");
                }
            }
        }
    }
}

// What a run changed, counted in one pass (the sample counts of every
// generation), and its differences alone, against a count of each cell:
// runs around the vector widths and past the blocks after which the
// vector loops sum their byte tallies (127 vectors); fields where about
// half the cells changed, where every cell went from one state to
// another (each tally lane moves the same way every vector, so a block
// too long would overflow it), where nothing changed, and of bytes that
// are no state.
TEST(ByteRows, ChangesOfARunAreCountedOnEveryPath) {
    enum field { HALF_CHANGED, ALL_ONE_WAY, UNCHANGED, NO_STATES };
    std::mt19937 random(23);
    for (field kind : {HALF_CHANGED, ALL_ONE_WAY, UNCHANGED, NO_STATES}) {
        for (int64_t count : {0, 1, 31, 32, 33, 63, 64, 65, 4064, 4065, 8128, 8129, 8192, 20000}) {
            std::vector<uint8_t> now(static_cast<size_t>(count)), before(now.size());
            for (size_t k = 0; k < now.size(); ++k) {
                before[k] = static_cast<uint8_t>(kind == NO_STATES ? random() : random() % NUM_STATES);
                now[k] = kind == ALL_ONE_WAY                 ? 8
                         : kind == UNCHANGED                 ? before[k]
                         : kind == NO_STATES || random() % 2 ? static_cast<uint8_t>(random() % NUM_STATES)
                                                             : before[k];
                if (kind == ALL_ONE_WAY) before[k] = 3;
            }
            int64_t expected[NUM_STATES] = {}, expected_changed = 0;
            for (size_t k = 0; k < now.size(); ++k) {
                if (now[k] == before[k]) continue;
                ++expected_changed;
                if (now[k] < NUM_STATES) ++expected[now[k]];
                if (before[k] < NUM_STATES) --expected[before[k]];
            }
            for (step_path path : PATHS) {
                if (!can_run_step_path(path)) continue;
                int64_t net[NUM_STATES] = {7, 0, 0, 0, 0, 0, 0, 0, -2};  // added to
                EXPECT_EQ(count_byte_changes(now.data(), before.data(), count, net, path), expected_changed)
                    << name_of(path) << " " << count << " field " << kind;
                EXPECT_EQ(count_byte_differences(now.data(), before.data(), count, path), expected_changed)
                    << name_of(path) << " " << count << " field " << kind;
                for (int s = 0; s < NUM_STATES; ++s) {
                    EXPECT_EQ(net[s], expected[s] + (s == 0 ? 7 : s == 8 ? -2 : 0))
                        << name_of(path) << " " << count << " field " << kind << " state " << s;
                }
            }
        }
    }
}

// A caller may write any byte into a plane while a step reads it (the
// Python module hands out the plane itself): a plane of bytes that are no
// state steps on every path to states 0 to 8 alone, every look-up inside
// the table (the sanitizers check that), and counting it touches nothing
// outside the counts.
TEST(ByteRows, BytesThatAreNoStateAreTakenSafely) {
    std::mt19937 random(29);
    std::vector<uint8_t> table(COMPACT_TABLE_SIZE, 0);
    for (int32_t i = 0; i < NUM_SITUATIONS; ++i) table[i] = static_cast<uint8_t>(random() % NUM_STATES);
    for (shape s : {shape{300, 5}, shape{40, 3}, shape{1, 4}}) {
        std::vector<uint8_t> current(static_cast<size_t>(s.width) * s.height);
        for (uint8_t& cell : current) cell = random() % 2 == 0 ? 255 : static_cast<uint8_t>(random());
        for (step_path path : PATHS) {
            if (!can_run_step_path(path)) continue;
            std::vector<uint8_t> next(current.size(), 0xEE);
            byte_band band{current.data(), next.data(), s.width, s.height, 0, s.height, table.data()};
            compute_byte_span(&band, 0, s.width, path);
            for (uint8_t cell : next) ASSERT_LT(cell, NUM_STATES) << name_of(path) << " " << s.width;
            int64_t counts[NUM_STATES] = {};
            count_byte_states(current.data(), static_cast<int64_t>(current.size()), counts, path);
            int64_t states = 0;
            for (uint8_t cell : current) states += cell < NUM_STATES;
            int64_t counted = 0;
            for (int64_t count : counts) counted += count;
            EXPECT_EQ(counted, states) << name_of(path);
        }
    }
}

}  // namespace
