// The AVX-512 spreading of a whole tile's changes, built on SIMDe so that
// it runs on any processor, against the portable one (which
// tests/test_tile_spread.cpp holds to the literal rule): random sparse
// and dense masks of the tile and its neighbours, each neighbour there or
// not, single bits at every column of the rows where the vectors meet,
// and the left tile's touching column anywhere.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "avx512_on_simde_loops.h"
#include "space/tile_spread.h"

namespace {

struct masks {
    uint64_t own[TILE_HEIGHT], left[TILE_HEIGHT], right[TILE_HEIGHT];
};

// Checks the SIMDe build (and the processor's own, where it has AVX-512)
// against the portable spreading on s.
void expect_as_portable(const tile_surroundings& s, const char* what) {
    uint64_t expected[TILE_HEIGHT];
    const uint32_t expected_rows = spread_tile_changes_portable(&s, expected);
    uint64_t rows[TILE_HEIGHT];
    EXPECT_EQ(spread_whole_tile_changes_avx512_simde(&s, rows), expected_rows) << what;
    for (int32_t r = 0; r < TILE_HEIGHT; ++r) EXPECT_EQ(rows[r], expected[r]) << what << ", row " << r;
    if (can_run_step_path(STEP_PATH_AVX512)) {
        EXPECT_EQ(spread_whole_tile_changes_avx512(&s, rows), expected_rows) << what;
        for (int32_t r = 0; r < TILE_HEIGHT; ++r) EXPECT_EQ(rows[r], expected[r]) << what << ", row " << r;
    }
}

TEST(TileSpreadOnSimde, RandomWholeTilesSpreadAsThePortableLoop) {
    std::mt19937_64 random(5);
    for (int k = 0; k < 500; ++k) {
        masks m;
        auto draw = [&]() { return k % 4 == 0 ? random() : random() & random() & random(); };
        for (int32_t r = 0; r < TILE_HEIGHT; ++r) {
            m.own[r] = draw();
            m.left[r] = draw();
            m.right[r] = draw();
        }
        const tile_surroundings s{random() % 4 != 0 ? m.own : nullptr, random() % 4 != 0 ? m.left : nullptr,
                                  random() % 4 != 0 ? m.right : nullptr, draw(), draw(),
                                  k % 3 == 0 ? static_cast<int32_t>(random() % TILE_WIDTH) : TILE_WIDTH - 1,
                                  TILE_WIDTH, TILE_HEIGHT};
        expect_as_portable(s, "random");
    }
}

TEST(TileSpreadOnSimde, SingleBitsWhereTheVectorsMeetSpreadAsThePortableLoop) {
    for (int32_t r : {0, 7, 8, 15}) {
        for (int32_t x = 0; x < TILE_WIDTH; ++x) {
            masks m{};
            m.own[r] = uint64_t{1} << x;
            m.left[r] = uint64_t{1} << x;
            m.right[r] = uint64_t{1} << x;
            const tile_surroundings s{m.own, m.left, m.right, uint64_t{1} << x, uint64_t{1} << (63 - x), x,
                                      TILE_WIDTH, TILE_HEIGHT};
            expect_as_portable(s, "single bits");
        }
    }
}

}  // namespace
