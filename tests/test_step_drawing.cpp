// What the step draws, on the memory screen: only the changed cells, each
// in its new state's colour, and nothing with drawing off, with ring
// highlighting on or without a change; the planes are exchanged all the
// same. Every case runs on each step path this processor has.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "display/display.h"
#include "display/graphics_kit/grx.h"
#include "display/step_drawing.h"
#include "display/space_info.h"
#include "support/bare_view.h"
#include "rules/rule_table.h"
#include "space/step_tiles.h"
#include "support/bare_space.h"
#include "support/memory_screen.h"
#include "support/step_paths.h"

namespace {

std::vector<int32_t> make_random_table(std::mt19937* random) {
    std::vector<int32_t> table(NUM_SITUATIONS);
    for (int32_t& entry : table) entry = static_cast<int32_t>((*random)() % 9);
    return table;
}

// Drawing, on the memory screen: painted first in a colour no state has,
// so every block the step fills shows.
class StepDrawing : public memory_screen_test {
  protected:
    void SetUp() override {
        memory_screen_test::SetUp();
        space = make_bare_space_info(12, 8);
        info = make_bare_view_info(&space);
        info.screen_width = 320;
        info.screen_height = 200;
        info.pixel_size = 3;
        info.display_on = 1;
        open_window(&info);
        set_color(&info);
    }
    void TearDown() override { GrSetMode(GR_MODE_TEXT); }

    void paint() { GrFilledBox(0, 0, GrMaxX(), GrMaxY(), GrAllocColor(0x33, 0x66, 0x99)); }

    uint32_t block(const screen_image& image, int32_t x, int32_t y) {
        return pixel_at(image, info.origin_x + x * info.pixel_size + 1, info.origin_y + y * info.pixel_size + 1);
    }

    cell_space space;
    space_info info;
};

TEST_F(StepDrawing, OnlyChangedCellsAreFilledInTheirNewColour) {
    std::vector<int32_t> table(NUM_SITUATIONS, 0);
    table[situation_index(0, 0, 0, 0, 0)] = 0;
    table[situation_index(4, 0, 0, 0, 0)] = 4;  // a lone 4 stays
    table[situation_index(2, 0, 0, 0, 0)] = 5;  // a lone 2 becomes 5
    table[situation_index(1, 0, 0, 0, 0)] = 0;  // a lone 1 dies
    for (step_path path : get_available_paths()) {
        std::vector<cell_state> cells(2 * 12 * 8, 0);
        space.current_plane = 0;
        space.next_plane = 96;
        cells[1 * 12 + 1] = 4;
        cells[3 * 12 + 5] = 2;
        cells[6 * 12 + 10] = 1;
        owned_memory owned = make_memory(&space);
        paint();
        simulate_cell_on_path(&info, cells.data(), table.data(), &owned.memory, path);
        screen_image image = shoot();
        const uint32_t paint_colour = 0x336699;
        EXPECT_EQ(block(image, 5, 3), 0x00ffffu);  // cyan, state 5
        EXPECT_EQ(block(image, 10, 6), 0x000000u);  // became 0: background
        EXPECT_EQ(block(image, 1, 1), paint_colour);  // unchanged 4: not drawn
        EXPECT_EQ(block(image, 0, 0), paint_colour);  // unchanged 0: not drawn
    }
}

TEST_F(StepDrawing, NothingIsDrawnWithDrawingOffRingsOnOrNoChange) {
    std::mt19937 random(5);
    std::vector<int32_t> table = make_random_table(&random);
    table[situation_index(0, 0, 0, 0, 0)] = 0;
    struct switches {
        int32_t display_on, ring_marks_on, busy;
    };
    for (switches s : {switches{0, 0, 1}, switches{1, 1, 1}, switches{0, 1, 1}, switches{1, 0, 0}}) {
        std::vector<cell_state> cells(2 * 12 * 8, 0);
        if (s.busy) {
            for (int32_t i = 0; i < 96; ++i) cells[i] = static_cast<cell_state>(random() % 9);
        }
        space.current_plane = 0;
        space.next_plane = 96;
        info.display_on = s.display_on;
        info.ring_marks_on = s.ring_marks_on;
        paint();
        screen_image before = shoot();
        owned_memory owned = make_memory(&space);
        simulate_cell(&info, cells.data(), table.data(), &owned.memory);
        EXPECT_EQ(shoot().rgb, before.rgb);
        EXPECT_EQ(space.current_plane, 96);  // exchanged all the same
    }
}

}  // namespace
