// The step against the literal reference step, cell for cell, over many
// generations: both planes after every step (the plane at next_plane must
// hold the previous generation even where a quiet tile was skipped), on
// busy random fields of many shapes and on sparse fields whose activity
// crosses tile borders and the torus edges, on both paths. The cells that
// each step draws are compared in test_step_redraw.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/ending_engine.h"
#include "space/cell_space.h"
#include "images/image_file.h"
#include "reference/reference_step.h"
#include "rules/rule_table.h"
#include "space/cell_space.h"
#include "space/byte_rows.h"
#include "space/step_team.h"
#include "space/step_tiles.h"
#include "support/files.h"
#include "support/step_paths.h"
#include "support/temp_folder.h"
#include "support/twin_space.h"

namespace {

// Runs both steps for generations steps; stops at the first difference.
void run_both(twin_space* twin, const std::vector<int32_t>& table, step_path path, int generations) {
    twin->reference_cells = twin->cells;
    twin->reference_info = twin->info;
    owned_memory owned = make_memory(&twin->info);
    for (int generation = 1; generation <= generations; ++generation) {
        step_generation_on_path(&twin->info, twin->cells.data(), table.data(), &owned.memory, path);
        reference_step_generation(&twin->reference_info, twin->reference_cells.data(), table.data());
        ASSERT_EQ(twin->info.current_plane, twin->reference_info.current_plane);
        ASSERT_EQ(twin->cells, twin->reference_cells) << "generation " << generation;
    }
}

struct shape {
    int32_t width, height;
};

// Up to 129 wide: rows below, at and past a vector chunk and a tile. The
// wider ones take several blocks of the vector loop a row, the last one
// short; for 517 cells a row starts at another alignment in every row.
// Past 1024 cells a band is computed in several stretches, the last one of
// 1029 cells shorter than a vector chunk, the last one of 1100 cells not.
const shape BUSY_SHAPES[] = {{1, 1},   {1, 9},    {9, 1},    {2, 7},   {2, 64},  {3, 5},
                             {8, 8},   {15, 17},  {31, 3},   {65, 9},  {67, 33}, {129, 18},
                             {300, 20}, {517, 7}, {1029, 18}, {1100, 3}};

TEST(StepDifferential, BusyRandomFieldsMatchTheReferenceForManyGenerations) {
    std::mt19937 random(2024);
    for (step_path path : get_available_paths()) {
        for (const shape& s : BUSY_SHAPES) {
            SCOPED_TRACE("path " + std::to_string(path) + ", " + std::to_string(s.width) + " x " +
                         std::to_string(s.height));
            twin_space twin = make_twin(s.width, s.height);
            fill(&twin, &random, 0, 0, s.width, s.height);
            run_both(&twin, make_table(&random, 0), path, 300);
        }
    }
}

// Rows whose cells start at every alignment hold the same states on every
// path as on the portable one, for whole rows and for the spans of
// scattered tiles: the middle row of a band of one row in a plane three
// rows high.
TEST(StepDifferential, RowsAtEveryAlignmentMatchOnEveryPath) {
    std::mt19937 random(515);
    std::vector<uint8_t> table(COMPACT_TABLE_SIZE, 0);
    for (int i = 0; i < NUM_SITUATIONS; ++i) table[i] = static_cast<uint8_t>(random() % 9);
    for (int32_t width : {17, 64, 129, 300, 517, 1031}) {
        for (int32_t shift = 0; shift < 64; shift += 7) {  // the plane's cells from shift on
            std::vector<cell_state> rows(3 * static_cast<size_t>(width) + 64);
            for (cell_state& cell : rows) cell = static_cast<cell_state>(random() % 9);
            const cell_state* plane = rows.data() + shift;
            const int32_t tiles = count_tiles(width, TILE_WIDTH);
            for (int scattered = 0; scattered <= 1; ++scattered) {
                auto compute = [&](cell_state* next, step_path path) {
                    byte_band band{plane, next, width, 3, 1, 2, table.data()};
                    for (int32_t tx = 0; tx < tiles; ++tx) {
                        if (scattered && tx % 3 == 1) continue;
                        compute_byte_span(&band, tx * TILE_WIDTH, end_of_tile_column(tx, width), path);
                    }
                };
                std::vector<cell_state> expected(3 * static_cast<size_t>(width), 0xEE);
                compute(expected.data(), STEP_PATH_PORTABLE);
                for (step_path path : get_available_paths()) {
                    SCOPED_TRACE("path " + std::to_string(path) + ", width " + std::to_string(width) + ", shift " +
                                 std::to_string(shift));
                    std::vector<cell_state> got(expected.size(), 0xEE);
                    compute(got.data(), path);
                    ASSERT_EQ(got, expected);
                }
            }
        }
    }
}

// Activity from a small seed spreads over an empty space, through tile
// borders and across the torus edges, until it has met itself.
TEST(StepDifferential, SparseFieldsSpreadingOverTilesMatchTheReference) {
    std::mt19937 random(77);
    struct sparse_case {
        int32_t width, height, x, y, side;
    };
    const sparse_case cases[] = {
        {150, 50, 60, 14, 3},   // seed on a tile corner
        {130, 40, 127, 37, 3},  // seed on the torus corner, across all four edges
        {200, 70, 0, 30, 2},    // seed on the left edge
        {97, 35, 40, 16, 1},    // one cell
    };
    for (step_path path : get_available_paths()) {
        for (const sparse_case& c : cases) {
            twin_space twin = make_twin(c.width, c.height);
            fill(&twin, &random, c.x, c.y, c.side, c.side);
            run_both(&twin, make_table(&random, 1), path, 250);
        }
    }
}

// One lone 1 moves by one cell a step in a chosen direction; nothing else
// lives. It crosses tile borders and wraps round the torus many times, and
// quiet tiles are skipped all around it.
TEST(StepDifferential, MoversCrossingTilesAndEdgesMatchTheReference) {
    struct mover {
        const char* name;
        int32_t top, right, bottom, left;  // the neighbour the 1 comes from
    };
    const mover movers[] = {{"down", 1, 0, 0, 0}, {"left", 0, 1, 0, 0}, {"up", 0, 0, 1, 0}, {"right", 0, 0, 0, 1}};
    for (step_path path : get_available_paths()) {
        for (const mover& m : movers) {
            SCOPED_TRACE(m.name);
            std::vector<int32_t> table(NUM_SITUATIONS, 0);
            table[situation_index(0, m.top, m.right, m.bottom, m.left)] = 1;
            twin_space twin = make_twin(140, 37);
            twin.cells[20 * 140 + 70] = 1;
            twin.cells[3 * 140 + 5] = 1;
            run_both(&twin, table, path, 300);
            int32_t alive = 0;
            for (int32_t i = 0; i < 140 * 37; ++i) alive += twin.cells[twin.info.current_plane + i];
            EXPECT_EQ(alive, 2);  // the movers did move and did not multiply
        }
    }
}

// The step memory keeps a copy of the table and the tiles that changed.
// After a quiet run has left every tile marked unchanged, a table given
// other entries in place, or cells rebuilt by init_cell, must be taken up
// in full once forget_step_memory is called.
TEST(StepDifferential, ForgottenMemoryTakesUpANewTableAndRebuiltCells) {
    std::mt19937 random(31);
    std::vector<int32_t> table(NUM_SITUATIONS, 0);
    twin_space twin = make_twin(100, 40);
    twin.reference_cells = twin.cells;
    owned_memory owned = make_memory(&twin.info);
    for (int round = 0; round < 3; ++round) {
        step_generation(&twin.info, twin.cells.data(), table.data(), &owned.memory);
        reference_step_generation(&twin.reference_info, twin.reference_cells.data(), table.data());
    }
    for (int32_t& entry : table) entry = static_cast<int32_t>(random() % 9);  // same address
    forget_step_memory(&owned.memory);
    for (int round = 0; round < 5; ++round) {
        step_generation(&twin.info, twin.cells.data(), table.data(), &owned.memory);
        reference_step_generation(&twin.reference_info, twin.reference_cells.data(), table.data());
        ASSERT_EQ(twin.cells, twin.reference_cells) << "new table, generation " << round + 1;
    }
    temp_folder folder;
    write_file(folder / "seed.img", "12\n34\n");
    std::string names = folder / "seed.img";
    table[0] = 0;
    forget_step_memory(&owned.memory);
    init_cell(&twin.info, twin.cells.data(), names.data());
    twin.reference_cells = twin.cells;
    twin.reference_info = twin.info;
    for (int round = 0; round < 20; ++round) {
        step_generation(&twin.info, twin.cells.data(), table.data(), &owned.memory);
        reference_step_generation(&twin.reference_info, twin.reference_cells.data(), table.data());
        ASSERT_EQ(twin.cells, twin.reference_cells) << "after init_cell, generation " << round + 1;
    }
}

// A memory seeded from the first generation (start-up's way) in place of a
// fresh one: the first step computes only the cells beside the nonzero
// ones. Seeds on tile corners and the torus's corner, in spaces smaller
// than a tile, an empty space, and a table that turns the all-0
// neighbourhood into another state (the seed must then leave the memory
// fresh), on both paths, on one thread and on teams of three and eight.
TEST(StepDifferential, SeededMemoryMatchesTheReferenceFromTheFirstStep) {
    std::mt19937 random(503);
    struct seeded_case {
        const char* name;
        int32_t width, height, x, y, side, quiet_zero;
    };
    const seeded_case cases[] = {
        {"tile corner", 200, 50, 62, 14, 4, 1},
        {"torus corner", 130, 40, 127, 37, 3, 1},
        {"over three tile columns", 300, 20, 60, 2, 80, 1},
        {"smaller than a tile", 23, 9, 20, 7, 3, 1},
        {"one cell wide", 1, 30, 0, 10, 1, 1},
        {"empty", 100, 33, 0, 0, 0, 1},
        {"0 turns into another state", 150, 50, 70, 20, 5, 0},
    };
    for (step_path path : get_available_paths()) {
        for (int32_t threads : {1, 3, 8}) {
            for (const seeded_case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(threads) + " threads");
                twin_space twin = make_twin(c.width, c.height);
                if (c.side > 0) {
                    for (int32_t dy = 0; dy < c.side; ++dy)  // across the torus's edges where it reaches them
                        for (int32_t dx = 0; dx < c.side; ++dx)
                            twin.cells[(c.y + dy) % c.height * c.width + (c.x + dx) % c.width] =
                                static_cast<cell_state>(random() % 8 + 1);
                }
                std::vector<int32_t> table = make_table(&random, c.quiet_zero);
                if (!c.quiet_zero) table[situation_index(0, 0, 0, 0, 0)] = static_cast<int32_t>(random() % 8 + 1);
                twin.reference_cells = twin.cells;
                twin.reference_info = twin.info;
                owned_memory owned = make_memory(&twin.info);
                seed_step_memory(&twin.info, twin.cells.data(), table.data(), &owned.memory);
                EXPECT_EQ(owned.memory.fresh, c.quiet_zero ? 0 : 1);
                step_team* team = start_step_team(threads);
                set_team_threshold(team, 0);
                for (int generation = 1; generation <= 120; ++generation) {
                    compute_generation_on_team_path(&twin.info, twin.cells.data(), table.data(), &owned.memory,
                                                    team, path);
                    exchange_planes(&twin.info);
                    reference_step_generation(&twin.reference_info, twin.reference_cells.data(), table.data());
                    ASSERT_EQ(twin.cells, twin.reference_cells) << "generation " << generation;
                }
                stop_step_team(team);
            }
        }
    }
}

}  // namespace
