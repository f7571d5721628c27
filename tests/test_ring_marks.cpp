// Ring marks: the literal passes against the cases whose outcome is known by
// hand (rings, near-rings, chains, the narrow tori), then the production scan
// against the literal passes on many random fields, mark for mark in both
// planes of ring_marks. Drawing is off here; test_ring_marks_drawing.cpp
// looks at the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "space/cell_space.h"
#include "reference/reference_ring_marks.h"
#include "space/ring_marks.h"
#include "support/bare_space.h"

namespace {

// A space with its two arrays; the current generation in plane 0, the plane
// before it all 0, drawing off so that nothing needs a screen.
struct ring_field {
    // current_plane and next_plane in here are element offsets into cells and buffer, not plane
    // numbers; the tests add them straight to an index.
    cell_space info;
    std::vector<cell_state> cells;
    std::vector<int32_t> buffer;
};

// A value that no scan writes, so that a forgotten element shows.
constexpr int32_t UNWRITTEN = -7;

// Both arrays hold two planes of width x height elements. cells starts as 0 everywhere, while
// buffer starts as UNWRITTEN, so a scan has to write both planes of it itself.
ring_field make_field(int32_t width, int32_t height) {
    ring_field f;
    f.info = make_bare_space_info(width, height);
    f.cells.assign(2 * static_cast<size_t>(width * height), 0);
    f.buffer.assign(f.cells.size(), UNWRITTEN);
    return f;
}

// Rows of the current generation: '.' is 0, a digit its state.
ring_field field_from_rows(const std::vector<std::string>& rows) {
    // The first row sets the width, so rows must hold at least one string and all strings must be
    // equally long; the index below steps by the length of row 0.
    ring_field f = make_field(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
    for (size_t y = 0; y < rows.size(); y++) {
        for (size_t x = 0; x < rows[y].size(); x++) {
            const char c = rows[y][x];
            f.cells[y * rows[0].size() + x] = static_cast<cell_state>((c == '.') ? 0 : c - '0');
        }
    }
    return f;
}

// One plane of ring_marks as rows: 'R' for RING_MARK, '.' for 0, a digit
// for another value 0 to 9, '?' for anything else.
std::vector<std::string> marks_as_rows(const ring_field& f, int32_t plane) {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < f.info.space_height; y++) {
        std::string row;
        for (int32_t x = 0; x < f.info.space_width; x++) {
            // plane is an offset, 0 or next_plane. An element left at UNWRITTEN comes out as '?',
            // which no expected picture contains, so a forgotten element fails the comparison.
            const int32_t v = f.buffer[plane + y * f.info.space_width + x];
            // Tested before the digits, so that a mark shows as 'R' whatever value RING_MARK has.
            if (v == RING_MARK) row += 'R';
            else if (v == 0) row += '.';
            else if (v > 0 && v <= 9) row += static_cast<char>('0' + v);
            else row += '?';
        }
        rows.push_back(row);
    }
    return rows;
}

struct known_case {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    std::vector<std::string> cells;
    std::vector<std::string> marks;  // the final marks, the same in both planes
    int passes;                      // 0: not checked
};

// The outcomes follow from one rule: a 2 or 3 stays while exactly two of its four torus neighbours
// are still candidates, otherwise it drops and leaves 2. The last pass, which changes nothing, is
// counted too. In the two by three block the middle cells have three neighbours and drop in pass
// 1, the corners are left with one each and drop in pass 2, and pass 3 finds nothing: 3 passes.
const known_case KNOWN_CASES[] = {
    {"square_border_is_a_ring_found_in_one_pass",
     {".......", ".22222.", ".2...2.", ".2...2.", ".2...2.", ".22222.", "......."},
     {".......", ".RRRRR.", ".R...R.", ".R...R.", ".R...R.", ".RRRRR.", "......."},
     1},
    {"two_by_two_block_of_2_and_3_is_a_ring",
     {"......", ".23...", ".32...", "......"},
     {"......", ".RR...", ".RR...", "......"},
     1},
    {"two_by_three_block_drops_in_three_passes",
     {".....", ".222.", ".232.", "....."},
     {".....", ".222.", ".222.", "....."},
     3},
    {"border_with_a_spur_outside_is_no_ring",
     {"........", ".22222..", ".2...2..", ".2...22.", ".2...2..", ".22222..", "........"},
     {"........", ".22222..", ".2...2..", ".2...22.", ".2...2..", ".22222..", "........"},
     0},
    {"border_with_a_chord_is_no_ring",
     {".......", ".22222.", ".2...2.", ".22222.", ".2...2.", ".22222.", "......."},
     {".......", ".22222.", ".2...2.", ".22222.", ".2...2.", ".22222.", "......."},
     0},
    {"closed_path_of_any_shape_is_a_ring",
     {"........", ".2222...", ".2..3...", ".2..322.", ".2....2.", ".222222.", "........"},
     {"........", ".RRRR...", ".R..R...", ".R..RRR.", ".R....R.", ".RRRRRR.", "........"},
     1},
    {"row_across_the_whole_width_is_a_ring",
     {"......", "232323", "......"},
     {"......", "RRRRRR", "......"},
     1},
    {"column_across_the_whole_height_is_a_ring",
     {".3..", ".2..", ".3..", ".3.."},
     {".R..", ".R..", ".R..", ".R.."},
     1},
    {"one_wide_lone_candidate_is_its_own_left_and_right",
     {".", ".", "2", ".", "."},
     {".", ".", "R", ".", "."},
     1},
    {"one_by_one_candidate_counts_itself_four_times",
     {"3"},
     {"2"},
     2},
    {"two_wide_pair_counts_each_other_twice",
     {"..", "23", ".."},
     {"..", "RR", ".."},
     1},
    {"two_wide_lone_candidate_drops",
     {"..", ".2", ".."},
     {"..", ".2", ".."},
     2},
    {"one_high_lone_candidate_is_its_own_top_and_bottom",
     {"..2.."},
     {"..R.."},
     1},
    {"one_high_pair_counts_itself_and_the_other_and_drops",
     {"..32."},
     {"..22."},
     2},
    {"blocks_touching_at_a_corner_are_two_rings",
     {"......", ".22...", ".22...", "...33.", "...33.", "......"},
     {"......", ".RR...", ".RR...", "...RR.", "...RR.", "......"},
     1},
    {"diagonal_cells_are_no_neighbours",
     {".....", ".2...", "..3..", "...2.", "....."},
     {".....", ".2...", "..2..", "...2.", "....."},
     2},
    {"full_three_by_three_space_drops_everything",
     {"222", "232", "222"},
     {"222", "222", "222"},
     2},
    {"other_states_are_copied_and_a_dropped_3_leaves_2",
     {"1456.", ".3...", "7860."},
     {"1456.", ".2...", "786.."},
     2},
};

class known_ring_case : public testing::TestWithParam<known_case> {};

TEST_P(known_ring_case, reference_passes_leave_the_expected_marks_in_both_planes) {
    const known_case& c = GetParam();
    ring_field f = field_from_rows(c.cells);
    const int passes = reference_ring_marks(&f.info, f.cells.data(), f.buffer.data());
    EXPECT_EQ(marks_as_rows(f, 0), c.marks);
    EXPECT_EQ(marks_as_rows(f, f.info.next_plane), c.marks);
    // The cases with 0 still have their marks checked above; only the count is passed over.
    if (c.passes != 0) {
        EXPECT_EQ(passes, c.passes);
    }
}

TEST_P(known_ring_case, production_scan_leaves_the_expected_marks_in_both_planes) {
    const known_case& c = GetParam();
    ring_field f = field_from_rows(c.cells);
    // Copied before the scan, so that the last check can tell whether it changed a cell in either
    // plane.
    const std::vector<cell_state> cells_before = f.cells;
    compute_ring_marks(&f.info, f.cells.data(), f.buffer.data());
    EXPECT_EQ(marks_as_rows(f, 0), c.marks);
    EXPECT_EQ(marks_as_rows(f, f.info.next_plane), c.marks);
    EXPECT_EQ(f.cells, cells_before);
}

INSTANTIATE_TEST_SUITE_P(ring_marks, known_ring_case, testing::ValuesIn(KNOWN_CASES),
                         [](const testing::TestParamInfo<known_case>& param_info) { return param_info.param.name; });

// A chain loses its two ends in each pass, and a final pass finds nothing more to drop. Length 4
// goes 4, 2, 0 and then the idle pass, which makes 3 = (4 + 1) / 2 + 1; length 3 goes 3, 1, 0 and
// also takes 3.
TEST(ring_marks, open_chain_takes_half_its_length_plus_one_passes) {
    for (int32_t length = 1; length <= 9; length++) {
        // Three columns stay empty between the chain's ends across the edge. Without a gap the row
        // would close around the torus and be a ring.
        ring_field f = make_field(length + 3, 3);
        // Row 1 of the three, with 2 and 3 alternating so that both states have to count as links
        // of the chain.
        for (int32_t x = 1; x <= length; x++) f.cells[f.info.space_width + x] = (x % 2 == 0) ? 3 : 2;
        const int passes = reference_ring_marks(&f.info, f.cells.data(), f.buffer.data());
        EXPECT_EQ(passes, (length + 1) / 2 + 1) << "chain of " << length;
        for (int32_t i = 0; i < 2 * f.info.next_plane; i++) ASSERT_NE(f.buffer[i], RING_MARK);
    }
}

// Counts the state 2 neighbours of element i of a plane on the torus.
int count_chain_neighbours(const cell_state* plane, int32_t w, int32_t h, int32_t i) {
    const int32_t x = i % w;
    const int32_t y = i / w;
    // Adding h or w before taking 1 away keeps the operand of % from going negative: for x = 0 and
    // w = 4 the left neighbour is (0 + 4 - 1) % 4 = 3.
    return (plane[((y + h - 1) % h) * w + x] == 2) + (plane[y * w + (x + 1) % w] == 2) +
           (plane[((y + 1) % h) * w + x] == 2) + (plane[y * w + (x + w - 1) % w] == 2);
}

// Checks the generator that the next test relies on. With one or two neighbours for each chain
// cell there are no branches and no lone cells, and exactly two cells with one neighbour mean
// exactly one open path.
TEST(spiral_chain, is_one_open_chain_filling_much_of_the_space) {
    const int32_t sizes[][2] = {{3, 4}, {4, 9}, {10, 10}, {16, 14}, {41, 37}, {60, 23}, {90, 70}};
    for (const auto& size : sizes) {
        const int32_t w = size[0];
        const int32_t h = size[1];
        // Filled with -1, so that make_spiral_chain has to write the 0s between the windings too;
        // an untouched element fails the check against 0 below.
        std::vector<cell_state> plane(static_cast<size_t>(w * h), -1);
        const int length = make_spiral_chain(plane.data(), w, h);
        int cells = 0;
        int ends = 0;
        for (int32_t i = 0; i < w * h; i++) {
            if (plane[i] != 2) {
                ASSERT_EQ(plane[i], 0);
                continue;
            }
            cells++;
            const int n = count_chain_neighbours(plane.data(), w, h, i);
            ASSERT_TRUE(n == 1 || n == 2) << w << " x " << h << " at " << i;
            if (n == 1) ends++;
        }
        EXPECT_EQ(cells, length);
        EXPECT_EQ(ends, 2) << w << " x " << h;
        // The chain must cover more than a third of the space without a frame of one cell. For 90
        // x 70 that is 88 * 68 = 5984, so the length must be at least 1995, which takes 999 passes
        // or more.
        EXPECT_GT(3 * length, (w - 2) * (h - 2)) << w << " x " << h;
    }
}

TEST(spiral_chain, vanishes_from_both_ends_in_both_scans) {
    ring_field f = make_field(90, 70);
    const int length = make_spiral_chain(f.cells.data(), 90, 70);
    const int passes = reference_ring_marks(&f.info, f.cells.data(), f.buffer.data());
    EXPECT_EQ(passes, (length + 1) / 2 + 1);
    const std::vector<int32_t> expected = f.buffer;
    for (int32_t i = 0; i < 2 * f.info.next_plane; i++) ASSERT_NE(expected[i], RING_MARK);
    // Wipes the reference's result; otherwise elements that the production scan failed to write
    // would still hold the right values and compare equal.
    std::fill(f.buffer.begin(), f.buffer.end(), UNWRITTEN);
    compute_ring_marks(&f.info, f.cells.data(), f.buffer.data());
    EXPECT_EQ(f.buffer, expected);
}

// Random fields: independent cells, or planted ring borders and chains with
// stray cells around them, so that rings, near-rings and long chains all
// turn up. The current generation goes into plane 0 or plane W x H, the
// other plane holds other states, and ring_marks starts with leftovers.
struct random_field_maker {
    // All choices draw from this one generator in turn, so adding, removing or reordering a draw
    // changes everything that follows for the same seed.
    std::mt19937 rng;

    // Gives 0 to n - 1; n must be above 0, since it is the divisor.
    int32_t below(int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); }
    // The draw lies in [0, 1), so a p of 0.0 is never met, though it still uses up random numbers.
    // The standard leaves the distribution's algorithm open, so one seed may give different fields
    // with different standard libraries.
    bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng) < p; }
    int32_t candidate() { return chance(0.5) ? 2 : 3; }
    int32_t other_state() {
        // The states 0 to 8 without the candidates 2 and 3. The 7 below is the number of entries
        // and must change with them.
        const int32_t others[] = {0, 1, 4, 5, 6, 7, 8};
        return others[below(7)];
    }

    void fill_independent(cell_state* plane, int32_t w, int32_t h) {
        // Drawn once for the whole field, so that the seeds range from nearly empty to nearly full
        // fields.
        const double density = std::uniform_real_distribution<double>(0.05, 0.95)(rng);
        const double others = std::uniform_real_distribution<double>(0.0, 0.5)(rng);
        for (int32_t i = 0; i < w * h; i++) {
            plane[i] = static_cast<cell_state>(chance(density) ? candidate() : (chance(others) ? other_state() : 0));
        }
    }

    // A rectangle border, possibly wrapping across the edges of the torus.
    void plant_border(cell_state* plane, int32_t w, int32_t h) {
        const int32_t x0 = below(w);
        const int32_t y0 = below(h);
        // Gives 2 to w, for w = 5 for example 2 + (0 to 3). At the full width the left and right
        // sides touch across the edge, which makes a near-ring. The max keeps below() from getting
        // 0 when w is 1; bw is then 2 and both sides wrap onto the same column.
        const int32_t bw = 2 + below(std::max(1, w - 1));
        const int32_t bh = 2 + below(std::max(1, h - 1));
        for (int32_t dy = 0; dy < bh; dy++) {
            for (int32_t dx = 0; dx < bw; dx++) {
                // Skips the inside without clearing it, so earlier shapes and other states stay
                // there and may touch the border.
                if (dy != 0 && dy != bh - 1 && dx != 0 && dx != bw - 1) continue;
                plane[((y0 + dy) % h) * w + (x0 + dx) % w] = static_cast<cell_state>(candidate());
            }
        }
    }

    // A random walk of candidates: a chain, sometimes closing or crossing.
    void plant_walk(cell_state* plane, int32_t w, int32_t h) {
        int32_t x = below(w);
        int32_t y = below(h);
        // Up to twice w + h steps, for 5 x 7 between 1 and 24. The walk may turn back onto its own
        // cells, so the chain can be shorter than that.
        const int32_t steps = 1 + below(2 * (w + h));
        for (int32_t s = 0; s < steps; s++) {
            plane[y * w + x] = static_cast<cell_state>(candidate());
            switch (below(4)) {
                case 0: x = (x + 1) % w; break;
                case 1: x = (x + w - 1) % w; break;
                case 2: y = (y + 1) % h; break;
                default: y = (y + h - 1) % h; break;
            }
        }
    }

    // The background comes first because it writes every cell; shapes and then strays go on top,
    // and a later one overwrites an earlier one.
    void fill_planted(cell_state* plane, int32_t w, int32_t h) {
        const double others = std::uniform_real_distribution<double>(0.0, 0.3)(rng);
        for (int32_t i = 0; i < w * h; i++) plane[i] = static_cast<cell_state>(chance(others) ? other_state() : 0);
        const int32_t shapes = 1 + below(4);
        for (int32_t s = 0; s < shapes; s++) {
            if (chance(0.6)) plant_border(plane, w, h);
            else plant_walk(plane, w, h);
        }
        // Half of the fields get no strays, so that planted rings have a chance to stay whole. In
        // the others about 2 cells in 100 are hit, some 61 of the 3072 in a 64 x 48 space.
        const double strays = chance(0.5) ? 0.0 : 0.02;
        for (int32_t i = 0; i < w * h; i++) {
            if (chance(strays)) plane[i] = static_cast<cell_state>(candidate());
        }
    }
};

class random_ring_fields : public testing::TestWithParam<std::pair<int32_t, int32_t>> {};

TEST_P(random_ring_fields, production_marks_equal_the_literal_passes) {
    const int32_t w = GetParam().first;
    const int32_t h = GetParam().second;
    for (uint32_t seed = 0; seed < 300; seed++) {
        // The shape goes into the seed, so that equal seed numbers give different fields in
        // different shapes: 1 x 2 adds 133, 2 x 1 adds 263.
        random_field_maker maker{std::mt19937(seed * 7919u + static_cast<uint32_t>(w * 131 + h))};
        ring_field f = make_field(w, h);
        const int32_t size = w * h;
        // Parity picks the plane and the remainder by 3 picks the kind of field, so any six seeds
        // in a row cover every combination of the two.
        if (seed % 2 == 1) {  // as after an odd number of steps
            f.info.current_plane = size;
            f.info.next_plane = 0;
        }
        cell_state* now = f.cells.data() + f.info.current_plane;
        cell_state* before = f.cells.data() + f.info.next_plane;
        if (seed % 3 == 0) maker.fill_independent(now, w, h);
        else maker.fill_planted(now, w, h);
        maker.fill_independent(before, w, h);
        for (auto& v : f.buffer) v = maker.below(12);  // leftovers of an earlier call, RING_MARK among them

        // Copied before either scan runs, so that both start from the same cells, the same plane
        // offsets and the same leftovers.
        ring_field expected = f;
        reference_ring_marks(&expected.info, expected.cells.data(), expected.buffer.data());
        compute_ring_marks(&f.info, f.cells.data(), f.buffer.data());
        ASSERT_EQ(f.buffer, expected.buffer) << w << " x " << h << ", seed " << seed;
        ASSERT_EQ(f.cells, expected.cells);
    }
}

// Shapes with a side of 1 or 2 are here because a cell is then its own neighbour or meets the same
// neighbour on two sides; the larger ones have four distinct neighbours for each cell.
INSTANTIATE_TEST_SUITE_P(shapes, random_ring_fields,
                         testing::Values(std::pair{1, 1}, std::pair{1, 2}, std::pair{2, 1}, std::pair{1, 9},
                                         std::pair{11, 1}, std::pair{2, 2}, std::pair{2, 9}, std::pair{10, 2},
                                         std::pair{3, 3}, std::pair{4, 4}, std::pair{5, 7}, std::pair{13, 11},
                                         std::pair{64, 48}),
                         [](const testing::TestParamInfo<std::pair<int32_t, int32_t>>& param_info) {
                             // Gives names such as "5x7"; the "x" is used because a test name may
                             // hold only letters, digits and underscores.
                             return std::to_string(param_info.param.first) + "x" +
                                    std::to_string(param_info.param.second);
                         });

}  // namespace
