// Tiles that repeat themselves, replayed by the step rather than
// computed, against the literal step: cells that go round every four
// generations, cells beside them that change in two of the four, and
// still cells, scattered over a space of partial tiles with a block too
// busy for the lists beside them, which are replayed once their lists
// reach back far enough; tiles of period three, which never are; and
// a wave that burns through replayed tiles, started by cells written
// between two steps, in the open and along each edge of a tile, which
// must end the replay of each tile it reaches while the tiles behind it
// are replayed again. After every step the planes must be the literal
// step's and every changed cell in the records; on every path, on one
// thread and on three.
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

constexpr int32_t BURNING = 5;
constexpr int32_t LIT = 6;
constexpr int32_t STILL = 7;
constexpr int32_t ASH = 8;

// States 1 to `cycle` go round (1, 2, ..., cycle, 1), and light the 0s
// beside them (LIT) while they are 2: those change in two generations of
// each round only, on and off. STILL stays. A 0, a lit cell or one that
// goes round beside a burning cell burns, a burning cell turns to ash and
// ash to 0: a wave one cell thick that leaves the still cells behind it.
std::vector<int32_t> make_wave_table(int32_t cycle) {
    std::vector<int32_t> table(NUM_SITUATIONS, 0);
    for (int32_t i = 0; i < NUM_SITUATIONS; ++i) {
        int32_t n = i;
        int32_t s[5];  // left, below, right, above, the cell
        for (int32_t& k : s) {
            k = n % NUM_STATES;
            n /= NUM_STATES;
        }
        const int32_t c = s[4];
        const bool fire = s[0] == BURNING || s[1] == BURNING || s[2] == BURNING || s[3] == BURNING;
        const bool two = s[0] == 2 || s[1] == 2 || s[2] == 2 || s[3] == 2;
        const bool goes_round = c >= 1 && c <= cycle;
        if ((c == 0 || c == LIT || goes_round) && fire) {
            table[i] = BURNING;
        } else if (goes_round) {
            table[i] = c % cycle + 1;
        } else if (c == 0 || c == LIT) {
            table[i] = two ? LIT : 0;
        } else if (c == STILL) {
            table[i] = STILL;
        } else if (c == BURNING) {
            table[i] = ASH;
        }
    }
    return table;
}

// A space of partial tiles (WIDTH = 8 x 64 + 8 across, HEIGHT = 12 x 16
// + 8 down), enough of them for the step to keep lists: one cell in six
// hundred goes round (any phase), as many stay, and a block of cells
// inside one tile all go round, more than a tile's lists hold.
constexpr int32_t WIDTH = 520;
constexpr int32_t HEIGHT = 200;

twin_space make_field(int32_t cycle) {
    twin_space twin = make_twin(WIDTH, HEIGHT);
    std::mt19937 random(404);
    for (size_t i = 0; i < WIDTH * HEIGHT; ++i) {
        const uint32_t r = static_cast<uint32_t>(random() % 600);
        if (r == 0) twin.cells[i] = static_cast<cell_state>(1 + random() % cycle);
        if (r == 1) twin.cells[i] = STILL;
    }
    for (int32_t y = 98; y < 110; ++y) {
        for (int32_t x = 130; x < 170; ++x) {
            twin.cells[static_cast<size_t>(y) * WIDTH + x] = static_cast<cell_state>(1 + (x + y) % cycle);
        }
    }
    twin.reference_cells = twin.cells;
    twin.reference_info = twin.info;
    return twin;
}

// The tiles replayed over some steps that changed (a tile that does not
// change may be replayed too, writing nothing), and those whose replay
// ended: a tile replayed in one step and computed in the next, where it
// changed.
struct replay_counts {
    int64_t replayed = 0;
    int64_t ended = 0;
};

struct both_runs {
    twin_space twin;
    owned_memory owned;
    step_team* team;
    std::vector<int32_t> table;
    step_path path;
};

// Steps both runs generations times, checking the planes against the
// literal step and the records after every step; counts the replays.
replay_counts step_both(both_runs* run, int generations) {
    replay_counts counts;
    step_memory& memory = run->owned.memory;
    const size_t tiles = static_cast<size_t>(memory.tiles_across) * memory.tiles_down;
    for (int generation = 1; generation <= generations; ++generation) {
        SCOPED_TRACE("generation " + std::to_string(memory.generation + 1));
        compute_generation_on_team_path(&run->twin.info, run->twin.cells.data(), run->table.data(), &memory,
                                        run->team, run->path);
        expect_changes_recorded(run->twin.info, run->twin.cells, memory);
        for (size_t t = 0; t < tiles; ++t) {
            const bool now = memory.replayed[memory.parity][t] == memory.generation;
            counts.replayed += now && memory.changed[t];
            counts.ended += !now && memory.changed[t] && memory.replayed[memory.parity ^ 1][t] == memory.generation - 1;
        }
        exchange_planes(&run->twin.info);
        reference_step_generation(&run->twin.reference_info, run->twin.reference_cells.data(), run->table.data());
        if (run->twin.cells != run->twin.reference_cells) {
            ADD_FAILURE() << "the planes differ from the literal step's";
            break;
        }
        if (::testing::Test::HasFatalFailure()) break;
    }
    return counts;
}

// Runs on every path, on one thread from a fresh memory and on three from
// a memory seeded with the first generation.
template <typename body>
void on_every_path(int32_t cycle, body run_test) {
    for (step_path path : get_available_paths()) {
        for (int32_t threads : {1, 3}) {
            SCOPED_TRACE("path " + std::to_string(path) + ", " + std::to_string(threads) + " threads");
            both_runs run{make_field(cycle), {}, start_step_team(threads), make_wave_table(cycle), path};
            run.owned = make_memory(&run.twin.info);
            if (threads == 3) {
                seed_step_memory(&run.twin.info, run.twin.cells.data(), run.table.data(), &run.owned.memory);
            }
            set_team_threshold(run.team, 0);  // the team shares even the smallest step
            run_test(&run);
            stop_step_team(run.team);
        }
    }
}

TEST(StepReplay, TilesThatRepeatEveryFourGenerationsAreReplayedAsTheLiteralStepComputesThem) {
    on_every_path(4, [](both_runs* run) {
        const replay_counts counts = step_both(run, 60);
        EXPECT_GT(counts.replayed, 0);
    });
}

TEST(StepReplay, TilesOfPeriodThreeAreNeverReplayed) {
    on_every_path(3, [](both_runs* run) {
        const replay_counts counts = step_both(run, 40);
        EXPECT_EQ(counts.replayed, 0);
    });
}

// Where the wave starts, and for a corridor two lines of still cells
// (columns or rows a and b, -1 for none) with a gap at one place, so that
// the wave runs along the edge of a tile first and enters the tile beside
// through the gap, its edge alone, far from where it started.
struct wave_case {
    const char* name;
    bool columns;
    int32_t a, b;
    int32_t x, y;          // the first burning cell
    int32_t gap_x, gap_y;  // the gap in the corridor
};

TEST(StepReplay, AWaveEndsTheReplayOfTheTilesItReachesAndTheTilesBehindItAreReplayedAgain) {
    const wave_case cases[] = {
        {"in the open", true, -1, -1, 20, 100, 0, 0},
        {"along the last column of a tile", true, 62, 64, 63, 70, 64, 150},
        {"along the first column of a tile", true, 63, 65, 64, 70, 63, 150},
        {"along the last row of a tile row", false, 46, 48, 20, 47, 200, 48},
        {"along the first row of a tile row", false, 47, 49, 20, 48, 200, 47},
    };
    for (const wave_case& c : cases) {
        SCOPED_TRACE(c.name);
        on_every_path(4, [&c](both_runs* run) {
            ASSERT_GT(step_both(run, 30).replayed, 0);
            // Cells written between two steps, as a front end writes them.
            auto write = [run](int32_t x, int32_t y, cell_state state) {
                const size_t at = static_cast<size_t>(y) * WIDTH + x;
                run->twin.cells[run->twin.info.current_plane + at] = state;
                run->twin.reference_cells[run->twin.reference_info.current_plane + at] = state;
            };
            for (int32_t line : {c.a, c.b}) {
                for (int32_t k = 0; line >= 0 && k < (c.columns ? HEIGHT : WIDTH); ++k) {
                    if (c.columns) write(line, k, STILL);
                    if (!c.columns) write(k, line, STILL);
                }
            }
            if (c.a >= 0) write(c.gap_x, c.gap_y, 0);
            write(c.x, c.y, BURNING);
            forget_step_memory(&run->owned.memory);
            const replay_counts counts = step_both(run, 300);
            EXPECT_GT(counts.ended, 0);
            EXPECT_GT(counts.replayed, 0);
        });
    }
}

}  // namespace
