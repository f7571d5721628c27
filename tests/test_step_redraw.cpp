// The cells that each step draws, compared with the literal drawing of the
// reference step on the memory screen: the screen is painted in a colour
// no state has before every step, on busy and on sparse fields, on both
// paths, and at blocks of 1 to 4 pixels against the screen's edges; the
// step on a team of threads, and the whole redraw on it, the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/graphics_kit/grx.h"
#include "display/step_drawing.h"
#include "display/space_info.h"
#include "support/bare_view.h"
#include "reference_drawing/reference_drawing.h"
#include "space/step_team.h"
#include "space/step_tiles.h"
#include "support/memory_screen.h"
#include "support/step_paths.h"
#include "support/twin_space.h"

namespace {

// The drawn cells: the screen is painted in a colour no state has before
// every step, so the blocks a step fills are exactly those that show a
// state colour; the step under test and the reference must leave the same
// screen, generation after generation.
class StepRedraw : public memory_screen_test {
  protected:
    void TearDown() override { GrSetMode(GR_MODE_TEXT); }

    void open(twin_space* twin, int32_t pixel, int32_t screen_width = 320, int32_t screen_height = 200) {
        view = make_bare_view_info(&twin->info);
        view.screen_width = screen_width;
        view.screen_height = screen_height;
        view.pixel_size = pixel;
        view.display_on = 1;
        open_window(&view);
        set_color(&view);
        reference_view = view;
        reference_view.space = &twin->reference_info;
        twin->reference_cells = twin->cells;
    }

    void paint() { GrFilledBox(0, 0, GrMaxX(), GrMaxY(), GrAllocColor(0x33, 0x66, 0x99)); }

    // One generation drawn by the step under test.
    using drawn_step = std::function<void(space_info*, cell_state*, const int32_t*, step_memory*)>;

    void compare_drawing(twin_space* twin, const std::vector<int32_t>& table, step_path path, int generations) {
        compare_drawing(twin, table, generations,
                        [path](space_info* info, cell_state* cells, const int32_t* rule_table, step_memory* memory) {
                            simulate_cell_on_path(info, cells, rule_table, memory, path);
                        });
    }

    void compare_drawing(twin_space* twin, const std::vector<int32_t>& table, int generations,
                         const drawn_step& step) {
        owned_memory owned = make_memory(&twin->info);
        for (int generation = 1; generation <= generations; ++generation) {
            paint();
            step(&view, twin->cells.data(), table.data(), &owned.memory);
            std::vector<uint32_t> drawn = shoot("shot.ppm").rgb;
            paint();
            reference_simulate_cell(&reference_view, twin->reference_cells.data(), table.data());
            ASSERT_EQ(drawn, shoot("shot.ppm").rgb) << "generation " << generation;
            ASSERT_EQ(twin->cells, twin->reference_cells);
        }
    }

    space_info view;            // the window over twin->info
    space_info reference_view;  // the same window over twin->reference_info
};

TEST_F(StepRedraw, BusyFieldDrawsExactlyTheChangedCells) {
    std::mt19937 random(8);
    for (step_path path : get_available_paths()) {
        twin_space twin = make_twin(75, 45);
        fill(&twin, &random, 0, 0, 75, 45);
        open(&twin, 2);
        compare_drawing(&twin, make_table(&random, 0), path, 40);
    }
}

TEST_F(StepRedraw, SparseFieldDrawsExactlyTheChangedCells) {
    std::mt19937 random(9);
    for (step_path path : get_available_paths()) {
        twin_space twin = make_twin(150, 90);
        fill(&twin, &random, 62, 14, 4, 4);  // on a tile corner
        fill(&twin, &random, 148, 88, 2, 2);  // on the torus corner
        open(&twin, 1);
        compare_drawing(&twin, make_table(&random, 1), path, 60);
    }
}

// Blocks of three and four pixels, and spaces that fill the 320 x 200
// screen to its edges (no frame shows), where the first and last blocks of
// each row are drawn by the row's end.
TEST_F(StepRedraw, BlocksOfEverySizeAndAtTheScreenEdgesDrawExactlyTheChangedCells) {
    struct layout {
        int32_t width, height, pixel;
    };
    std::mt19937 random(10);
    for (const layout& l : {layout{106, 66, 3}, layout{80, 50, 4}, layout{320, 200, 1}, layout{160, 100, 2}}) {
        SCOPED_TRACE(std::to_string(l.width) + " x " + std::to_string(l.height) + " at " + std::to_string(l.pixel));
        twin_space twin = make_twin(l.width, l.height);
        fill(&twin, &random, 0, 0, l.width, l.height);
        open(&twin, l.pixel);
        compare_drawing(&twin, make_table(&random, 0), choose_step_path(), 12);
    }
}

// A team of four threads, on spaces busy enough for the team (more than
// TEAM_MIN_CELLS cells' worth of changed tiles): the step draws its tile
// rows in bands, a thread's own first and then those left of others, and
// the whole redraw draws bands of rows; both leave the screen as one
// thread does. A field that settles keeps drawing the same once the
// change falls below the team's threshold.
TEST_F(StepRedraw, TheTeamDrawsWhatOneThreadDraws) {
    struct layout {
        int32_t width, height, pixel, quiet_zero;
    };
    std::mt19937 random(11);
    step_team* team = start_step_team(4);
    ASSERT_NE(team, nullptr);
    for (const layout& l : {layout{640, 400, 1, 0}, layout{300, 230, 2, 0}, layout{640, 480, 1, 1}}) {
        SCOPED_TRACE(std::to_string(l.width) + " x " + std::to_string(l.height) + " at " + std::to_string(l.pixel));
        twin_space twin = make_twin(l.width, l.height);
        fill(&twin, &random, 0, 0, l.width, l.height);
        open(&twin, l.pixel, 640, 480);
        compare_drawing(&twin, make_table(&random, l.quiet_zero), 8,
                        [team](space_info* info, cell_state* cells, const int32_t* rule_table, step_memory* memory) {
                            simulate_cell_on_team(info, cells, rule_table, memory, team);
                        });
        paint();
        display_all_cell(&view, twin.cells.data());
        std::vector<uint32_t> alone = shoot("shot.ppm").rgb;
        twin.info.team = team;
        paint();
        display_all_cell(&view, twin.cells.data());
        twin.info.team = nullptr;
        EXPECT_EQ(alone, shoot("shot.ppm").rgb) << "the whole redraw";
    }
    stop_step_team(team);
}

}  // namespace
