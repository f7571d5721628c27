// The ring columns of the batch tool against groups counted here: the
// marks of ring highlighting computed from the saved generation, and their
// groups found with a flood fill of four-neighbour steps on the torus. The
// fixtures have rings known by hand: none, single ones, rings touching at a
// corner (one group each, as edge neighbours only join), rings across the
// edges and corners of the torus, and rings whose contact breaks them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/bare_space.h"
#include "space/ring_marks.h"
#include "support/batch_runs.h"

namespace {

struct ring_totals {
    int64_t rings;
    int64_t ring_cells;
};

// The cells of a saved image, row by row.
std::vector<cell_state> read_cells(const std::string& image) {
    std::vector<cell_state> cells;
    for (char c : image) {
        if (c != '\n') cells.push_back(static_cast<cell_state>(c == ' ' || c == '0' ? 0 : c - '0'));
    }
    return cells;
}

// Groups of RING_MARK cells by flood fill, wrapping at every edge.
ring_totals count_groups_by_flood(const std::vector<int32_t>& marks, int32_t width, int32_t height) {
    std::vector<char> seen(marks.size(), 0);
    ring_totals totals{0, 0};
    std::vector<int32_t> stack;
    for (int32_t start = 0; start < width * height; ++start) {
        if (marks[static_cast<size_t>(start)] != RING_MARK) continue;
        ++totals.ring_cells;
        if (seen[static_cast<size_t>(start)]) continue;
        ++totals.rings;
        stack.assign(1, start);
        seen[static_cast<size_t>(start)] = 1;
        while (!stack.empty()) {
            int32_t cell = stack.back();
            stack.pop_back();
            int32_t x = cell % width, y = cell / width;
            const int32_t next[4] = {y * width + (x + 1) % width, y * width + (x + width - 1) % width,
                                     ((y + 1) % height) * width + x, ((y + height - 1) % height) * width + x};
            for (int32_t n : next) {
                if (marks[static_cast<size_t>(n)] == RING_MARK && !seen[static_cast<size_t>(n)]) {
                    seen[static_cast<size_t>(n)] = 1;
                    stack.push_back(n);
                }
            }
        }
    }
    return totals;
}

// The marks of ring highlighting for a generation given as cells.
std::vector<int32_t> compute_marks(std::vector<cell_state> cells, int32_t width, int32_t height) {
    cell_space info = make_bare_space_info(width, height);
    cells.resize(2 * cells.size(), 0);
    std::vector<int32_t> ring_marks(cells.size(), 0);
    compute_ring_marks(&info, cells.data(), ring_marks.data());
    ring_marks.resize(cells.size() / 2);
    return ring_marks;
}

// Runs the tool on image (which fills the whole space) for generations,
// saving every sample; returns the rows of the statistics.
std::vector<std::vector<int64_t>> run_with_rings(const scratch_folder& folder, const std::string& image,
                                                 int32_t width, int32_t height, int generations) {
    write_file(folder.file("fixture.img"), image);
    write_file(folder.file("rules"), "# nothing defined: the completion decides\n");
    program_result result = run_batch_tool({"-r", "rules", "-i", "fixture.img", "-s",
                                            std::to_string(width) + "x" + std::to_string(height), "-n",
                                            std::to_string(generations), "--rings", "--stats", "s.csv", "--save",
                                            "g%d.img"},
                                           folder.path);
    EXPECT_EQ(result.exit_status, 0) << result.error;
    std::vector<std::vector<int64_t>> rows;
    std::vector<std::string> lines = split_lines(read_file(folder.file("s.csv")));
    EXPECT_EQ(lines.at(0).substr(lines.at(0).size() - 17), ",rings,ring_cells");
    for (size_t i = 1; i < lines.size(); ++i) {
        std::vector<int64_t> row;
        size_t start = 0;
        for (size_t comma = lines[i].find(','); ; comma = lines[i].find(',', start)) {
            row.push_back(std::stoll(lines[i].substr(start, comma - start)));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        rows.push_back(row);
    }
    return rows;
}

struct ring_fixture {
    const char* what;
    int32_t width, height;
    const char* image;  // the whole space, one line a row
    ring_totals expected;
};

TEST(BatchRings, FixturesWithKnownRings) {
    const ring_fixture fixtures[] = {
        {"no candidates", 6, 3, "      \n 1 4  \n      \n", {0, 0}},
        {"an open chain", 8, 3, "        \n 22322  \n        \n", {0, 0}},
        {"one ring of ten", 8, 5, "        \n 2223   \n 2  2   \n 2222   \n        \n", {1, 10}},
        {"two blocks touching at a corner", 6, 6, "      \n 22   \n 22   \n   33 \n   23 \n      \n", {2, 8}},
        {"two rings beside each other", 9, 4, "         \n 22  323 \n 22  2 2 \n     222 \n", {2, 12}},
        {"across the left and right edges", 8, 4, "        \n2      2\n3      2\n        \n", {1, 4}},
        {"across the top and bottom edges", 5, 6, " 22  \n     \n     \n     \n     \n 32  \n", {1, 4}},
        {"across the four corners", 7, 5, "2     2\n       \n       \n       \n3     2\n", {1, 4}},
        {"a row around the torus", 6, 3, "      \n232323\n      \n", {1, 6}},
        {"blocks sharing an edge break each other", 8, 4, "        \n 2222   \n 2323   \n        \n", {0, 0}},
        {"a chain touching a ring breaks it", 9, 5, "         \n 222     \n 2 2222  \n 222     \n         \n", {0, 0}},
        {"a chain beside a ring at a corner only", 9, 5, "         \n 222     \n 2 2 222 \n 222     \n         \n", {1, 8}},
    };
    for (const auto& f : fixtures) {
        scratch_folder folder;
        std::vector<std::vector<int64_t>> rows = run_with_rings(folder, f.image, f.width, f.height, 0);
        ASSERT_EQ(rows.size(), 1u) << f.what;
        ASSERT_EQ(rows[0].size(), 13u) << f.what;
        EXPECT_EQ(rows[0][11], f.expected.rings) << f.what;
        EXPECT_EQ(rows[0][12], f.expected.ring_cells) << f.what;
        // The fixture itself is what ring highlighting and a flood fill say.
        ring_totals counted = count_groups_by_flood(
            compute_marks(read_cells(read_file(folder.file("g0.img"))), f.width, f.height), f.width, f.height);
        EXPECT_EQ(counted.rings, f.expected.rings) << f.what;
        EXPECT_EQ(counted.ring_cells, f.expected.ring_cells) << f.what;
    }
}

// Random fields of rectangle outlines of states 2 and 3, some across the
// edges of the torus, some overlapping or touching (which breaks them),
// with loose candidates between; then a few generations. Many rings of
// every size, and tangles that are not rings, each generation checked.
TEST(BatchRings, RandomFieldsAgreeWithAFloodFillOfTheMarks) {
    const int32_t width = 61, height = 37;
    uint32_t state = 12345;  // a linear congruential generator of the test's own
    auto pick = [&state](uint32_t n) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % n;
    };
    int64_t first_rings = 0;
    for (int field = 0; field < 4; ++field) {
        std::vector<char> grid(static_cast<size_t>(width * height), ' ');
        auto put = [&](int32_t x, int32_t y) {
            grid[static_cast<size_t>((y % height) * width + x % width)] = pick(3) == 0 ? '3' : '2';
        };
        for (int outline = 0; outline < 16; ++outline) {
            int32_t left = static_cast<int32_t>(pick(width)), top = static_cast<int32_t>(pick(height));
            int32_t w = 2 + static_cast<int32_t>(pick(6)), h = 2 + static_cast<int32_t>(pick(6));
            for (int32_t x = 0; x < w; ++x) put(left + x, top), put(left + x, top + h - 1);
            for (int32_t y = 0; y < h; ++y) put(left, top + y), put(left + w - 1, top + y);
        }
        for (int loose = 0; loose < 12; ++loose) put(static_cast<int32_t>(pick(width)), static_cast<int32_t>(pick(height)));
        std::string image;
        for (int32_t y = 0; y < height; ++y) {
            image.append(grid.begin() + y * width, grid.begin() + (y + 1) * width);
            image += '\n';
        }
        scratch_folder folder;
        std::vector<std::vector<int64_t>> rows = run_with_rings(folder, image, width, height, 3);
        ASSERT_EQ(rows.size(), 4u);
        ASSERT_EQ(rows[0].size(), 13u);
        first_rings += rows[0][11];
        for (const auto& row : rows) {
            std::string saved = read_file(folder.file("g" + std::to_string(row[0]) + ".img"));
            ring_totals counted = count_groups_by_flood(compute_marks(read_cells(saved), width, height), width, height);
            EXPECT_EQ(row[11], counted.rings) << "field " << field << " generation " << row[0];
            EXPECT_EQ(row[12], counted.ring_cells) << "field " << field << " generation " << row[0];
        }
    }
    EXPECT_GE(first_rings, 12) << "the fields hold too few rings to test the grouping";
}

}  // namespace
