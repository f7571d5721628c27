// The ring groups and their census (space/ring_groups.h) against a flood
// fill, on hand-made marks: rings of several sizes, rings that touch, rings
// across the torus's edges, blocks, no marks at all, and a random field.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "space/cell_space.h"
#include "space/ring_groups.h"
#include "space/ring_marks.h"
#include "space/torus.h"

namespace {

// Each test lays ring marks on a torus and counts the groups of marks joined by edges twice, by a
// plain flood fill and by the engine. Both counts become a map from group size to number of
// groups, so they compare directly. The hand-made cases also give the expected map, while the
// random fields rely on the two counts agreeing. Marks lie row by row, cell x + y * width, and
// both counts depend on that order.
struct marked_space {
    cell_space info;
    std::vector<int32_t> marks;
};

// Marks from rows of text: "#" a ring mark, anything else none.
marked_space make_marks(const std::vector<std::string>& rows) {
    marked_space space;
    // The width is taken from the first row, so there must be at least one row and all must be
    // equally long; a shorter one would shift every mark after it.
    space.info = make_cell_space_size(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
    for (const std::string& row : rows) {
        for (char c : row) space.marks.push_back(c == '#' ? RING_MARK : 0);
    }
    return space;
}

// The census by flood fill over the four edge neighbours on the torus.
std::map<int64_t, int64_t> flood_census(const marked_space& space) {
    const int32_t width = space.info.space_width, height = space.info.space_height;
    std::vector<char> seen(space.marks.size(), 0);
    std::map<int64_t, int64_t> census;
    for (int32_t start = 0; start < width * height; ++start) {
        // Cells already reached from an earlier start are passed over, so a group is counted once,
        // from its lowest-numbered cell.
        if (space.marks[start] != RING_MARK || seen[start]) continue;
        std::vector<int32_t> stack = {start};
        seen[start] = 1;
        int64_t size = 0;
        while (!stack.empty()) {
            const int32_t cell = stack.back();
            stack.pop_back();
            ++size;
            const int32_t x = cell % width, y = cell / width;
            // Neighbours wrap round at the edges. On a torus two cells high, as in EveryCell, the
            // cell above and the cell below are the same one, and seen keeps it from counting
            // twice.
            const int32_t neighbours[] = {y * width + wrap_before(x, width), y * width + wrap_after(x, width),
                                          wrap_before(y, height) * width + x, wrap_after(y, height) * width + x};
            for (int32_t next : neighbours) {
                if (space.marks[next] == RING_MARK && !seen[next]) {
                    // A cell is marked when it is pushed, not when it is popped; otherwise two
                    // neighbours could both push it and the size would come out too large.
                    seen[next] = 1;
                    stack.push_back(next);
                }
            }
        }
        ++census[size];
    }
    return census;
}

// The engine's census, checked against count_ring_groups on the way.
std::map<int64_t, int64_t> engine_census(const marked_space& space) {
    std::vector<int32_t> groups(space.marks.size()), sizes(space.marks.size());
    // If the call left this false entry in place, the sums below would not match the counts.
    std::vector<ring_census_entry> census = {{99, 99}};  // cleared by the call
    ring_group_count count = count_ring_census(&space.info, space.marks.data(), groups.data(), sizes.data(), &census);
    // This runs on the groups array that the census has just used, so its result must not depend
    // on what the array held before.
    ring_group_count alone = count_ring_groups(&space.info, space.marks.data(), groups.data());
    EXPECT_EQ(count.groups, alone.groups);
    EXPECT_EQ(count.cells, alone.cells);
    std::map<int64_t, int64_t> result;
    int64_t groups_seen = 0, cells_seen = 0;
    for (size_t i = 0; i < census.size(); ++i) {
        if (i > 0) {
            EXPECT_LT(census[i - 1].size, census[i].size);  // rising, each size once
        }
        // A size listed twice would overwrite its first entry here, which is why the order and the
        // sums are checked apart from the map.
        result[census[i].size] = census[i].groups;
        groups_seen += census[i].groups;
        cells_seen += census[i].size * census[i].groups;
    }
    // The census must account for every group and cell: {8: 2} means 2 groups and 16 cells. An
    // empty census leaves both sums at 0, so the counts must be 0 too.
    EXPECT_EQ(groups_seen, count.groups);
    EXPECT_EQ(cells_seen, count.cells);
    return result;
}

struct census_case {
    const char* name;
    std::vector<std::string> rows;
    std::map<int64_t, int64_t> census;  // size: groups
};

class RingCensus : public testing::TestWithParam<census_case> {};

TEST_P(RingCensus, CountsGroupsOfEachSizeAsAFloodFill) {
    const census_case& c = GetParam();
    marked_space space = make_marks(c.rows);
    // Checking the flood fill against the written numbers as well keeps a mistake in it from
    // passing as agreement with the engine.
    EXPECT_EQ(flood_census(space), c.census);
    EXPECT_EQ(engine_census(space), c.census);
}

// In the first row of ACellAPairAndATripleAcrossTheEdge, "#.#.##", the last two cells join the
// first across the edge to make 3, and the cell at x = 2 stays alone. The case names become test
// names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, RingCensus,
    testing::Values(
        census_case{"None", {"......", "......", "......"}, {}},
        census_case{"RingsOfThreeSizes",
                    {"###.........", "#.#..####...", "###..#..#...", ".....####...", "............", "#####.......",
                     "#...#.......", "#...#.......", "#####.......", "............"},
                    {{8, 1}, {10, 1}, {14, 1}}},
        census_case{"TwoRingsTouchingAreOneGroup", {"###.....", "#.####..", "####.#..", "...###..", "........"},
                    {{16, 1}}},
        census_case{"RingsSideBySideAreTwo", {"###.###.", "#.#.#.#.", "###.###.", "........"}, {{8, 2}}},
        census_case{"AcrossTheLeftAndRightEdges", {"##....##", "#......#", "##....##", "........"}, {{10, 1}}},
        census_case{"AcrossAllFourEdges", {"#.....##", "......#.", "......#.", "##...###"}, {{10, 1}}},
        census_case{"AColumnRoundTheTorus", {"..#..", "..#..", "..#.."}, {{3, 1}}},
        census_case{"ACellAPairAndATripleAcrossTheEdge", {"#.#.##", "......", "##....", "......"},
                    {{1, 1}, {2, 1}, {3, 1}}},
        census_case{"EveryCell", {"###", "###"}, {{6, 1}}}),
    [](const testing::TestParamInfo<census_case>& run) { return std::string(run.param.name); });

// A field of random marks, dense enough that groups wind across the edges
// and merge late in the union-find.
TEST(RingCensusField, MatchesAFloodFillOnRandomMarks) {
    // The fixed seed gives the same fields on every run, so a failing round can be repeated.
    std::mt19937 random(20261225);
    for (int round = 0; round < 4; ++round) {
        // The shape and density change with the round, from 37 rows of 53 cells at about 45
        // percent marks to 40 rows of 50 at about 60 percent.
        std::vector<std::string> rows(37 + round, std::string(53 - round, '.'));
        for (std::string& row : rows) {
            for (char& c : row) c = static_cast<int>(random() % 100) < 45 + 5 * round ? '#' : '.';
        }
        marked_space space = make_marks(rows);
        EXPECT_EQ(engine_census(space), flood_census(space)) << "round " << round;
    }
}

}  // namespace
