// The spreading of a tile's changes to its dirty cells, every path this
// processor runs against the literal rule (a cell is dirty when it or one
// of its four neighbours changed, the neighbours beyond the tile's sides
// taken from the tiles around it): single changes at the corners and
// edges of the tile and of its neighbours, bits of the neighbours that do
// not touch the tile, rows of a partial tile past its height, and random
// masks on whole and partial tiles. The AVX-512 loop on SIMDe takes the
// whole tiles in tests/simde/.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "space/tile_spread.h"

namespace {

// One tile's surroundings, owned: a null pointer of tile_surroundings is
// an array here with its has_ flag 0.
struct surroundings_case {
    std::string name;
    int32_t width = TILE_WIDTH, height = TILE_HEIGHT;
    uint64_t own[TILE_HEIGHT] = {}, left[TILE_HEIGHT] = {}, right[TILE_HEIGHT] = {};
    bool has_own = true, has_left = true, has_right = true;
    uint64_t above = 0, below = 0;
    int32_t left_column = TILE_WIDTH - 1;

    tile_surroundings view() const {
        return tile_surroundings{has_own ? own : nullptr, has_left ? left : nullptr, has_right ? right : nullptr,
                                 above, below, left_column, width, height};
    }
};

// Whether cell (x, r) changed, for x in [-1, width] and r in [-1, height]
// (not both outside): the tile's own cells and the cells that touch its
// sides.
bool changed_at(const surroundings_case& c, int32_t x, int32_t r) {
    if (r == -1) return (c.above >> x & 1) != 0;
    if (r == c.height) return (c.below >> x & 1) != 0;
    if (x == -1) return c.has_left && (c.left[r] >> c.left_column & 1) != 0;
    if (x == c.width) return c.has_right && (c.right[r] & 1) != 0;
    return c.has_own && (c.own[r] >> x & 1) != 0;
}

// The literal dirty masks of the rows of c.
std::vector<uint64_t> literal_rows(const surroundings_case& c) {
    std::vector<uint64_t> rows(static_cast<size_t>(c.height), 0);
    for (int32_t r = 0; r < c.height; ++r) {
        for (int32_t x = 0; x < c.width; ++x) {
            const bool dirty = changed_at(c, x, r) || changed_at(c, x - 1, r) || changed_at(c, x + 1, r) ||
                               changed_at(c, x, r - 1) || changed_at(c, x, r + 1);
            if (dirty) rows[static_cast<size_t>(r)] |= uint64_t{1} << x;
        }
    }
    return rows;
}

std::vector<step_path> paths_to_test() {
    std::vector<step_path> paths = {STEP_PATH_PORTABLE};
    if (can_run_step_path(STEP_PATH_AVX2)) paths.push_back(STEP_PATH_AVX2);
    if (can_run_step_path(STEP_PATH_AVX512)) paths.push_back(STEP_PATH_AVX512);
    return paths;
}

// Checks every path on c against the literal rule: the masks of rows
// [0, height), the bits of the rows that are not 0, and nothing written
// past the height.
void expect_literal_spread(const surroundings_case& c) {
    const std::vector<uint64_t> expected = literal_rows(c);
    uint32_t expected_rows = 0;
    for (int32_t r = 0; r < c.height; ++r) expected_rows |= static_cast<uint32_t>(expected[r] != 0) << r;
    for (step_path path : paths_to_test()) {
        const tile_surroundings view = c.view();
        uint64_t rows[TILE_HEIGHT];
        for (uint64_t& row : rows) row = 0x5a5a5a5a5a5a5a5au;
        const uint32_t dirty_rows = spread_tile_changes(&view, rows, path);
        SCOPED_TRACE(c.name + ", path " + std::to_string(path));
        EXPECT_EQ(dirty_rows, expected_rows);
        for (int32_t r = 0; r < c.height; ++r) EXPECT_EQ(rows[r], expected[r]) << "row " << r;
        if (path == STEP_PATH_PORTABLE) {
            for (int32_t r = c.height; r < TILE_HEIGHT; ++r) EXPECT_EQ(rows[r], 0x5a5a5a5a5a5a5a5au) << "row " << r;
        }
    }
}

uint64_t bit(int32_t x) {
    return uint64_t{1} << x;
}

// Single changes where the shifts and the rows brought in from around
// the tile meet the tile's sides, on whole and partial tiles.
std::vector<surroundings_case> edge_cases() {
    std::vector<surroundings_case> cases;
    auto add = [&](const std::string& name, auto fill) {
        for (const auto& [w, h] : {std::pair{TILE_WIDTH, TILE_HEIGHT}, std::pair{40, 9}}) {
            surroundings_case c;
            c.name = name + " on " + std::to_string(w) + " x " + std::to_string(h);
            c.width = w;
            c.height = h;
            fill(c);
            cases.push_back(c);
        }
    };
    add("nothing", [](surroundings_case&) {});
    add("top left corner", [](surroundings_case& c) { c.own[0] = bit(0); });
    add("top right corner", [](surroundings_case& c) { c.own[0] = bit(c.width - 1); });
    add("bottom left corner", [](surroundings_case& c) { c.own[c.height - 1] = bit(0); });
    add("bottom right corner", [](surroundings_case& c) { c.own[c.height - 1] = bit(c.width - 1); });
    add("rows 7 and 8, where the vectors meet", [](surroundings_case& c) {
        c.own[7] = bit(5);
        c.own[8] = bit(30);
    });
    add("whole rows", [](surroundings_case& c) { c.own[3] = mask_of_columns(0, c.width); });
    add("above, at both ends", [](surroundings_case& c) { c.above = bit(0) | bit(c.width - 1); });
    add("below, at both ends", [](surroundings_case& c) { c.below = bit(0) | bit(c.width - 1); });
    add("left tile's last column", [](surroundings_case& c) {
        c.left[0] = bit(c.left_column);
        c.left[c.height - 1] = bit(c.left_column);
    });
    add("left tile of 40 cells, its last column", [](surroundings_case& c) {
        c.left_column = 39;
        c.left[4] = bit(39) | bit(38);
    });
    add("right tile's first column", [](surroundings_case& c) {
        c.right[0] = 1;
        c.right[c.height - 1] = 1;
    });
    add("neighbours' cells away from the tile", [](surroundings_case& c) {
        for (int32_t r = 0; r < TILE_HEIGHT; ++r) {
            c.left[r] = ~bit(c.left_column);
            c.right[r] = ~uint64_t{1};
        }
    });
    add("neighbours said unchanged", [](surroundings_case& c) {
        for (int32_t r = 0; r < TILE_HEIGHT; ++r) c.left[r] = c.right[r] = c.own[r] = ~uint64_t{0};
        c.has_own = c.has_left = c.has_right = false;
        c.above = bit(2);
    });
    add("own rows past the height", [](surroundings_case& c) {
        for (int32_t r = c.height; r < TILE_HEIGHT; ++r) c.own[r] = mask_of_columns(0, c.width);
    });
    return cases;
}

TEST(TileSpread, SingleChangesAtTheSidesSpreadAsTheLiteralRuleSays) {
    for (const surroundings_case& c : edge_cases()) expect_literal_spread(c);
}

TEST(TileSpread, RandomChangesSpreadAsTheLiteralRuleSays) {
    std::mt19937_64 random(23);
    for (int k = 0; k < 400; ++k) {
        surroundings_case c;
        c.width = k % 2 == 0 ? TILE_WIDTH : 1 + static_cast<int32_t>(random() % TILE_WIDTH);
        c.height = k % 2 == 0 ? TILE_HEIGHT : 1 + static_cast<int32_t>(random() % TILE_HEIGHT);
        c.left_column = k % 3 == 0 ? static_cast<int32_t>(random() % TILE_WIDTH) : TILE_WIDTH - 1;
        c.name = "random " + std::to_string(k);
        // Sparse masks, as a settled field leaves them, and some dense ones.
        auto draw = [&]() { return k % 5 == 0 ? random() : random() & random() & random(); };
        for (int32_t r = 0; r < TILE_HEIGHT; ++r) {
            c.own[r] = draw() & (r < c.height ? mask_of_columns(0, c.width) : ~uint64_t{0});
            c.left[r] = draw();
            c.right[r] = draw();
        }
        c.above = draw() & mask_of_columns(0, c.width);
        c.below = draw() & mask_of_columns(0, c.width);
        c.has_own = random() % 4 != 0;
        c.has_left = random() % 4 != 0;
        c.has_right = random() % 4 != 0;
        expect_literal_spread(c);
    }
}

}  // namespace
