// Scattered change against the literal step: blinkers of period three
// whose four neighbours light up only because the blinker changed (so a
// cell the step fails to compute keeps a wrong state, which the plane
// before cannot hide), on tile edges and corners, across the torus's
// seams, two far apart in one row of a tile, alone in a large quiet field
// and beside a busy tile; and sparse random tables on scattered cells in
// spaces of every tile shape. After every step, each changed cell must lie
// in what the step recorded (its tile's flag, box, row span and mask, and
// its tile row's columns), which the drawing, the counts and the plane
// hashes rely on, and a record said to be taken whole must be whole; on
// every path, on one thread from a fresh memory and on three from a memory
// seeded with the first generation.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "reference/reference_step.h"
#include "rules/rule_table.h"
#include "space/cell_space.h"
#include "space/step_team.h"
#include "space/step_tiles.h"
#include "support/step_paths.h"
#include "support/step_records.h"
#include "support/twin_space.h"

namespace {

// Runs the step on team and the reference side by side for generations
// steps from the twin's current plane, checking both planes and the
// records after every step. With seeded, the memory is seeded from the
// first generation (start-up's way; the table must keep 0 among all 0 at
// 0), else the first step computes every cell.
void run_both_on_team(twin_space* twin, const std::vector<int32_t>& table, step_path path, int32_t threads,
                      int seeded, int generations) {
    twin->reference_cells = twin->cells;
    twin->reference_info = twin->info;
    owned_memory owned = make_memory(&twin->info);
    if (seeded) seed_step_memory(&twin->info, twin->cells.data(), table.data(), &owned.memory);
    step_team* team = start_step_team(threads);
    set_team_threshold(team, 0);  // the team shares even the smallest step
    for (int generation = 1; generation <= generations; ++generation) {
        SCOPED_TRACE("generation " + std::to_string(generation));
        compute_generation_on_team_path(&twin->info, twin->cells.data(), table.data(), &owned.memory, team, path);
        expect_changes_recorded(twin->info, twin->cells, owned.memory);
        exchange_planes(&twin->info);
        reference_step_generation(&twin->reference_info, twin->reference_cells.data(), table.data());
        ASSERT_EQ(twin->cells, twin->reference_cells);
        if (::testing::Test::HasFatalFailure()) break;
    }
    stop_step_team(team);
}

// States 1, 2 and 3 go round whatever their neighbours; a 0 with one
// neighbour in state 3 and the others 0 becomes 7, and a 7 becomes 0. So a
// lone blinker's four neighbours are 7 one generation in three, and only
// because the blinker changed the generation before. 8 stays, the rest
// becomes 0.
std::vector<int32_t> make_blinker_table() {
    std::vector<int32_t> table(NUM_SITUATIONS, 0);
    for (int32_t i = 0; i < NUM_SITUATIONS; ++i) {
        int32_t n = i;
        int32_t s[5];  // l, b, r, t, c
        for (int32_t& k : s) {
            k = n % NUM_STATES;
            n /= NUM_STATES;
        }
        const int32_t c = s[4];
        const int32_t threes = (s[0] == 3) + (s[1] == 3) + (s[2] == 3) + (s[3] == 3);
        const int32_t zeros = (s[0] == 0) + (s[1] == 0) + (s[2] == 0) + (s[3] == 0);
        if (c >= 1 && c <= 3) table[i] = c % 3 + 1;
        if (c == 0 && threes == 1 && zeros == 3) table[i] = 7;
        if (c == 8) table[i] = 8;
    }
    return table;
}

struct point {
    int32_t x, y;
};

struct blinker_case {
    const char* name;
    int32_t width, height;
    std::vector<point> blinkers;
    int32_t busy_x, busy_y, busy_w, busy_h;  // a block of random states 1-3 (busy), or w 0
};

TEST(StepDebris, BlinkersAndTheirNeighboursMatchTheReferenceWhereverTheyStand) {
    const std::vector<blinker_case> cases = {
        // 150 x 40: tiles of 64, 64 and 22 columns, 16, 16 and 8 rows.
        {"tile edges and corners", 150, 40, {{63, 5}, {64, 22}, {30, 15}, {100, 16}, {63, 15}, {127, 31}, {128, 32}},
         0, 0, 0, 0},
        {"torus seams and corners", 150, 40, {{0, 0}, {149, 39}, {0, 20}, {149, 10}, {75, 0}, {100, 39}}, 0, 0, 0, 0},
        {"one tile across and down", 40, 12, {{0, 0}, {39, 11}, {20, 6}}, 0, 0, 0, 0},
        {"one cell wide", 1, 50, {{0, 0}, {0, 17}, {0, 49}}, 0, 0, 0, 0},
        {"far apart in one row of a tile", 300, 50, {{65, 20}, {126, 20}, {1, 40}, {62, 40}}, 0, 0, 0, 0},
        {"alone in a large quiet field", 1000, 700, {{640, 352}}, 0, 0, 0, 0},
        {"beside a busy tile", 200, 48, {{63, 20}, {128, 31}, {100, 16}}, 64, 16, 64, 16},
    };
    const std::vector<int32_t> table = make_blinker_table();
    for (step_path path : get_available_paths()) {
        for (int32_t threads : {1, 3}) {
            for (const blinker_case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + ", path " + std::to_string(path) + ", " +
                             std::to_string(threads) + " threads" + (threads == 3 ? ", seeded" : ""));
                twin_space twin = make_twin(c.width, c.height);
                int32_t phase = 0;
                for (const point& b : c.blinkers) twin.cells[static_cast<size_t>(b.y) * c.width + b.x] = static_cast<cell_state>(1 + phase++ % 3);
                std::mt19937 random(7);
                for (int32_t y = c.busy_y; y < c.busy_y + c.busy_h; ++y)
                    for (int32_t x = c.busy_x; x < c.busy_x + c.busy_w; ++x)
                        twin.cells[static_cast<size_t>(y) * c.width + x] = static_cast<cell_state>(1 + random() % 3);
                run_both_on_team(&twin, table, path, threads, threads == 3, 30);
            }
        }
    }
}

// Scattered cells (one in 30) under a table that keeps most situations
// as they are and gives one in 50 a random state (0 among all 0 stays 0):
// sparse change that comes and goes, in spaces of one tile, just under
// one, one row, one column, partial tiles and many tiles.
TEST(StepDebris, SparseRandomChangeMatchesTheReferenceInEveryTileShape) {
    struct shape {
        int32_t width, height;
    };
    const shape shapes[] = {{64, 16}, {63, 15}, {130, 40}, {129, 33}, {200, 1}, {1, 40}, {517, 70}};
    std::mt19937 random(2027);
    std::vector<int32_t> table(NUM_SITUATIONS);
    for (int32_t i = 0; i < NUM_SITUATIONS; ++i) {
        const int32_t c = i / (NUM_STATES * NUM_STATES * NUM_STATES * NUM_STATES);
        table[i] = random() % 50 == 0 ? static_cast<int32_t>(random() % NUM_STATES) : c;
    }
    table[situation_index(0, 0, 0, 0, 0)] = 0;
    for (step_path path : get_available_paths()) {
        for (int32_t threads : {1, 3}) {
            for (const shape& s : shapes) {
                SCOPED_TRACE("path " + std::to_string(path) + ", " + std::to_string(threads) + " threads, " +
                             std::to_string(s.width) + " x " + std::to_string(s.height));
                twin_space twin = make_twin(s.width, s.height);
                for (int64_t i = 0; i < static_cast<int64_t>(s.width) * s.height; ++i) {
                    if (random() % 30 == 0) twin.cells[i] = static_cast<cell_state>(1 + random() % 8);
                }
                run_both_on_team(&twin, table, path, threads, threads == 3, 120);
            }
        }
    }
}

// A busy field that falls quiet but for a few blinkers: its tiles are
// taken whole at first (every cell changes), then computed cell by cell
// beside the blinkers, so the records of both parities go from whole to
// sparse; the tiles full of blinkers stay whole beside them.
TEST(StepDebris, BusyTilesThatFallQuietLeaveTheirWholeRecords) {
    const std::vector<int32_t> table = make_settling_table();
    for (step_path path : get_available_paths()) {
        for (int32_t threads : {1, 3}) {
            SCOPED_TRACE("path " + std::to_string(path) + ", " + std::to_string(threads) + " threads");
            std::mt19937 random(31);
            twin_space twin = make_twin(300, 97);
            for (int32_t y = 0; y < 97; ++y) {
                for (int32_t x = 0; x < 300; ++x) {
                    // One blinker in 40 cells, but every cell of the tiles in
                    // tile column 2; the rest busy for one generation.
                    const bool blinker = x / TILE_WIDTH == 2 || random() % 40 == 0;
                    twin.cells[static_cast<size_t>(y) * 300 + x] =
                        static_cast<cell_state>(blinker ? 4 + random() % 3 : random() % 2 == 0 ? 7 : 1);
                }
            }
            run_both_on_team(&twin, table, path, threads, 0, 12);
        }
    }
}

// A caller may write any byte into a plane between steps (the Python
// module hands out the plane itself). Bytes that are no state beside
// blinkers, inside the space and at its torus edges, are dirty cells and
// the neighbours of dirty cells, computed one by one: every path steps
// them to states 0 to 8, every look-up inside the table (the sanitizers
// check that).
TEST(StepDebris, BytesThatAreNoStateBesideAChangeStepToStates) {
    const std::vector<int32_t> table = make_blinker_table();
    const std::vector<point> blinkers = {{70, 20}, {0, 5}, {149, 30}, {64, 16}};
    for (step_path path : get_available_paths()) {
        SCOPED_TRACE("path " + std::to_string(path));
        twin_space twin = make_twin(150, 40);
        for (const point& b : blinkers) twin.cells[static_cast<size_t>(b.y) * 150 + b.x] = 1;
        owned_memory owned = make_memory(&twin.info);
        for (int generation = 0; generation < 4; ++generation) {
            step_generation_on_path(&twin.info, twin.cells.data(), table.data(), &owned.memory, path);
        }
        cell_state* plane = twin.cells.data() + twin.info.current_plane;
        uint8_t stray = 255;
        for (const point& b : blinkers) {
            for (const point& n : {point{b.x + 1, b.y}, point{b.x + 149, b.y}, point{b.x, b.y + 1}, point{b.x, b.y + 39}}) {
                plane[static_cast<size_t>(n.y % 40) * 150 + n.x % 150] = stray;
                stray = static_cast<uint8_t>(stray - 37);
            }
        }
        for (int generation = 0; generation < 3; ++generation) {
            step_generation_on_path(&twin.info, twin.cells.data(), table.data(), &owned.memory, path);
            for (size_t i = 0; i < 150 * 40; ++i) {
                ASSERT_LT(twin.cells[twin.info.current_plane + i], NUM_STATES) << "cell " << i;
            }
        }
    }
}

}  // namespace
