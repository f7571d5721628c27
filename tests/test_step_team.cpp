// The step on a team of threads, against the literal step and against
// one thread: every thread count from 1 to 8 gives the same planes after
// every generation, and the same change report (tile flags, boxes, rows),
// on spaces whose tile rows do not divide among the threads, spaces
// smaller than a tile, busy fields and movers crossing tile and torus
// edges; the change report itself holds every changed cell; ring marks on
// the team equal the single-thread marks; the thread setting; the whole
// program's screens on one thread and four.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "space/cell_space.h"
#include "support/bare_space.h"
#include "reference/reference_step.h"
#include "rules/rule_table.h"
#include "space/cell_space.h"
#include "space/ring_marks.h"
#include "space/step_team.h"
#include "space/step_tiles.h"
#include "support/files.h"
#include "support/program_folder.h"
#include "support/step_paths.h"
#include "system/machine.h"
#include "terminal/whole_setting.h"

namespace {

struct shape {
    int32_t width, height;
};

// Tile rows of 16: 147 rows make 10 tile rows, the last one of 3 rows;
// 5 x 3 and 40 x 9 are smaller than a tile; 130 x 1 is one row.
const shape SHAPES[] = {{300, 147}, {70, 33}, {5, 3}, {40, 9}, {130, 1}, {1, 50}, {129, 64}};

std::vector<int32_t> make_table(std::mt19937* random, int quiet_zero) {
    std::vector<int32_t> table(NUM_SITUATIONS);
    for (int32_t& entry : table) entry = static_cast<int32_t>((*random)() % 9);
    if (quiet_zero) table[0] = 0;
    return table;
}

// Every cell that differs between the planes lies in its tile's box and
// in the span of its row of the tile, a
// tile's flag is 1 exactly when one of its cells differs, and the row
// record counts the changed tiles and bounds their columns.
void expect_report_holds_the_changes(const cell_space* info, const cell_state* cells, const step_memory* memory) {
    const int32_t w = info->space_width;
    const cell_state* before = cells + info->current_plane;
    const cell_state* after = cells + info->next_plane;
    const tile_box* boxes = find_changed_boxes(memory);
    const tile_row_changes* rows = find_changed_rows(memory);
    for (int32_t ty = 0; ty < memory->tiles_down; ++ty) {
        int32_t count = 0;
        for (int32_t tx = 0; tx < memory->tiles_across; ++tx) {
            size_t tile = static_cast<size_t>(ty) * memory->tiles_across + tx;
            int32_t differs = 0;
            for (int32_t y = begin_of_tile_row(ty); y < end_of_tile_row(ty, info->space_height); ++y) {
                for (int32_t x = tx * TILE_WIDTH; x < end_of_tile_column(tx, w); ++x) {
                    if (before[y * w + x] == after[y * w + x]) continue;
                    differs = 1;
                    int32_t bx = x - tx * TILE_WIDTH;
                    int32_t by = y - begin_of_tile_row(ty);
                    ASSERT_TRUE(bx >= boxes[tile].x0 && bx < boxes[tile].x1 && by >= boxes[tile].y0 &&
                                by < boxes[tile].y1)
                        << "cell " << x << ", " << y << " outside its tile's box";
                    const tile_span span = find_changed_row_spans(memory)[tile * TILE_HEIGHT + by];
                    ASSERT_TRUE(bx >= span.x0 && bx < span.x1) << "cell " << x << ", " << y << " outside its row's span";
                }
            }
            ASSERT_EQ(memory->changed[tile], differs) << "tile " << tx << ", " << ty;
            if (!differs) continue;
            ++count;
            ASSERT_TRUE(tx >= rows[ty].first && tx <= rows[ty].last) << "tile " << tx << ", " << ty;
        }
        ASSERT_EQ(rows[ty].count, count) << "tile row " << ty;
    }
}

// Runs the literal step and the team of every thread count side by side
// for generations steps from the same start, comparing both planes and,
// against one thread, the change report.
void run_teams(const shape& s, const std::vector<cell_state>& start, const std::vector<int32_t>& table,
               int generations) {
    for (step_path path : get_available_paths()) {
        std::vector<step_team*> teams;
        std::vector<cell_space> infos;
        std::vector<std::vector<cell_state>> cells;
        std::vector<owned_memory> memories;
        for (int32_t threads = 1; threads <= 8; ++threads) {
            teams.push_back(start_step_team(threads));
            set_team_threshold(teams.back(), 0);  // small spaces on every thread too
            infos.push_back(make_bare_space_info(s.width, s.height));
            cells.push_back(start);
            memories.push_back(make_memory(&infos.back()));
        }
        cell_space reference_info = make_bare_space_info(s.width, s.height);
        std::vector<cell_state> reference = start;
        for (int generation = 1; generation <= generations; ++generation) {
            reference_step_generation(&reference_info, reference.data(), table.data());
            for (size_t t = 0; t < teams.size(); ++t) {
                SCOPED_TRACE("path " + std::to_string(path) + ", " + std::to_string(t + 1) + " threads, generation " +
                             std::to_string(generation));
                compute_generation_on_team_path(&infos[t], cells[t].data(), table.data(), &memories[t].memory,
                                                teams[t], path);
                if (t == 0) {
                    expect_report_holds_the_changes(&infos[0], cells[0].data(), &memories[0].memory);
                } else {
                    const step_memory& one = memories[0].memory;
                    const step_memory& many = memories[t].memory;
                    size_t tiles = static_cast<size_t>(one.tiles_across) * one.tiles_down;
                    for (size_t i = 0; i < tiles; ++i) {
                        ASSERT_EQ(one.changed[i], many.changed[i]) << "tile " << i;
                        const tile_box a = find_changed_boxes(&one)[i];
                        const tile_box b = find_changed_boxes(&many)[i];
                        if (!one.changed[i]) continue;
                        ASSERT_TRUE(a.x0 == b.x0 && a.x1 == b.x1 && a.y0 == b.y0 && a.y1 == b.y1) << "tile " << i;
                    }
                }
                exchange_planes(&infos[t]);
                ASSERT_EQ(infos[t].current_plane, reference_info.current_plane);
                ASSERT_EQ(cells[t], reference);
            }
        }
        for (step_team* team : teams) stop_step_team(team);
    }
}

TEST(StepTeam, BusyFieldsMatchTheReferenceOnEveryThreadCount) {
    std::mt19937 random(4242);
    for (const shape& s : SHAPES) {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
        std::vector<cell_state> start(2 * static_cast<size_t>(s.width) * s.height, 0);
        for (size_t i = 0; i < start.size() / 2; ++i) start[i] = static_cast<cell_state>(random() % 9);
        run_teams(s, start, make_table(&random, 0), 40);
    }
}

// Busy spans wider than a tile row's share, and a field that calms down
// in parts, on every thread count.
TEST(StepTeam, WideBusySpansAndCalmingFieldsMatchTheReference) {
    std::mt19937 random(1234);
    const shape s{1100, 37};
    std::vector<cell_state> start(2 * static_cast<size_t>(s.width) * s.height, 0);
    for (size_t i = 0; i < start.size() / 2; ++i) start[i] = static_cast<cell_state>(random() % 9);
    run_teams(s, start, make_table(&random, 0), 30);
    std::vector<int32_t> calming(NUM_SITUATIONS, 0);
    for (int i = 0; i < NUM_SITUATIONS; ++i) calming[i] = random() % 3 == 0 ? static_cast<int32_t>(random() % 9) : i / 6561;
    run_teams(s, start, calming, 30);
}

// Activity from small seeds on tile corners and the torus corner spreads
// through tile borders and across the edges: boxes grow, meet and merge.
TEST(StepTeam, SparseSeedsSpreadingOverTilesMatchTheReference) {
    std::mt19937 random(99);
    const shape s{200, 83};
    std::vector<cell_state> start(2 * static_cast<size_t>(s.width) * s.height, 0);
    for (int32_t y : {15, 16, 82, 0}) {
        for (int32_t x : {63, 64, 199, 0}) start[y * s.width + x] = 1 + static_cast<int32_t>(random() % 8);
    }
    run_teams(s, start, make_table(&random, 1), 120);
}

// Lone cells that move one cell a generation, in each direction, through
// the tile borders and round the torus several times: the boxes must
// follow them across every edge, also in a space smaller than a tile.
TEST(StepTeam, MoversCrossingTileAndTorusEdgesMatchTheReference) {
    struct mover {
        const char* name;
        int32_t top, right, bottom, left;  // the neighbour the 1 comes from
    };
    const mover movers[] = {{"down", 1, 0, 0, 0}, {"left", 0, 1, 0, 0}, {"up", 0, 0, 1, 0}, {"right", 0, 0, 0, 1}};
    for (const shape& s : {shape{140, 37}, shape{20, 7}}) {
        for (const mover& m : movers) {
            SCOPED_TRACE(std::string(m.name) + " in " + std::to_string(s.width) + " x " + std::to_string(s.height));
            std::vector<int32_t> table(NUM_SITUATIONS, 0);
            table[situation_index(0, m.top, m.right, m.bottom, m.left)] = 1;
            std::vector<cell_state> start(2 * static_cast<size_t>(s.width) * s.height, 0);
            start[(s.height / 2) * s.width + s.width / 2] = 1;
            start[(s.height - 1) * s.width + s.width - 1] = 1;  // on the torus corner
            run_teams(s, start, table, 3 * s.width);
        }
    }
}

// The team's ring marks, both planes, equal those of compute_ring_marks on
// rings lying across the torus edges, touching rings, a chain and noise.
TEST(StepTeam, RingMarksOnEveryThreadCountEqualOneThread) {
    std::mt19937 random(5);
    // 300 rows make bands of several rows on every thread count, so that
    // the dropped cells are followed inside the bands too.
    for (const shape& s : {shape{97, 61}, shape{64, 5}, shape{9, 40}, shape{120, 300}}) {
        const size_t cells = static_cast<size_t>(s.width) * s.height;
        std::vector<cell_state> plane(2 * cells, 0);
        for (size_t i = 0; i < cells; ++i) plane[i] = random() % 4 == 0 ? static_cast<cell_state>(random() % 9) : 0;
        // A ring of 2s round the torus corner, and a square ring beside a
        // chain that touches it.
        for (int32_t x : {s.width - 1, 0, 1}) plane[x] = plane[(s.height - 1) * s.width + x] = 2;
        plane[s.width + s.width - 1] = plane[s.width + 1] = 3;
        cell_space info = make_bare_space_info(s.width, s.height);
        std::vector<int32_t> expected(2 * cells, -1);
        compute_ring_marks(&info, plane.data(), expected.data());
        for (int32_t threads = 1; threads <= 8; ++threads) {
            step_team* team = start_step_team(threads);
            set_team_threshold(team, 0);
            std::vector<int32_t> got(2 * cells, -1);
            compute_ring_marks_on_team(&info, plane.data(), got.data(), team);
            stop_step_team(team);
            ASSERT_EQ(got, expected) << threads << " threads, " << s.width << " x " << s.height;
        }
    }
}

TEST(StepTeam, SmallSpacesKeepOneThread) {
    cell_space small = make_bare_space_info(200, 200);
    cell_space large = make_bare_space_info(2048, 2048);  // 4 M cells: 16 threads' worth
    EXPECT_EQ(fit_team_threads(small.space_width, small.space_height, 8), 1);
    EXPECT_EQ(fit_team_threads(large.space_width, large.space_height, 8), 8);
    EXPECT_EQ(fit_team_threads(large.space_width, large.space_height, 64), 16);
}

TEST(MachineFacts, ThreadSettingsAreReadOrRefused) {
    EXPECT_EQ(read_thread_count("KESSARIN_THREADS", nullptr), count_usable_cores());
    EXPECT_EQ(read_thread_count("KESSARIN_THREADS", ""), count_usable_cores());
    EXPECT_EQ(read_thread_count("KESSARIN_THREADS", "1"), 1);
    EXPECT_EQ(read_thread_count("KESSARIN_THREADS", "1024"), 1024);
    for (const char* bad : {"0", "-2", "1025", "4x", "x", " 3", "99999999999999999999"}) {
        EXPECT_EXIT(read_thread_count("KESSARIN_THREADS", bad), testing::ExitedWithCode(1),
                    "KESSARIN_THREADS must be a whole number from 1 to 1024.\n")
            << bad;
    }
    EXPECT_GE(count_usable_cores(), 1);
    EXPECT_GE(find_last_cache_bytes(), 4096);
}

}  // namespace

namespace {

// The whole program on a space large enough for four threads: with rings
// shown, with drawing off and then on again, and with drawing alone, the
// screens after each stretch of generations are the same for one thread
// and four.
TEST(StepTeamProgram, ScreensAreTheSameOnOneThreadAndFour) {
    program_folder folder;
    folder.write("rules", read_file(std::string(KESSARIN_SOURCE_DIR) + "/examples/rulekess"));
    std::mt19937 random(17);
    std::string image;
    for (int y = 0; y < 1024; ++y) {
        for (int x = 0; x < 1024; ++x) image += static_cast<char>('0' + random() % 9);
        image += '\n';
    }
    folder.write("soup.img", image);
    std::vector<std::string> shots[2];
    for (int run = 0; run < 2; ++run) {
        const std::string tag = std::to_string(run);
        folder.write("events", "key x\nright\nidle 12\nright\nshot rings" + tag + ".ppm\nkey v\nright\nidle 7\nright\n"
                               "key v\nshot again" + tag + ".ppm\nkey x\nright\nidle 9\nright\nshot plain" + tag +
                               ".ppm\nend\n");
        program_result result =
            folder.run({"-rule", "rules", "-image", "soup.img", "-space", "1024", "1024", "-screen", "1030", "1030",
                        "-pixel", "1"},
                       "", {{"KESSARIN_THREADS", run == 0 ? "1" : "4"}});
        ASSERT_EQ(result.exit_status, 0) << result.error;
        for (const char* name : {"rings", "again", "plain"}) shots[run].push_back(folder.read(name + tag + ".ppm"));
    }
    for (size_t i = 0; i < shots[0].size(); ++i) {
        ASSERT_FALSE(shots[0][i].empty()) << "shot " << i;
        EXPECT_TRUE(shots[0][i] == shots[1][i]) << "shot " << i << " differs";
    }
}

}  // namespace
