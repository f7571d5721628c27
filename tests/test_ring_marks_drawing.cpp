// Ring highlighting on the screen, through the memory driver: which blocks
// the scan fills and in which colour, what it leaves alone, that it draws
// nothing unless drawing and ring highlighting are both on, that it brings a
// screen showing the previous generation up to date, and that its pixels
// equal those of the literal drawing on random fields.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "display/step_drawing.h"
#include "display/display.h"
#include "display/graphics_kit/grx.h"
#include "display/space_info.h"
#include "support/bare_space.h"
#include "reference/reference_ring_marks.h"
#include "reference_drawing/reference_drawing.h"
#include "space/ring_marks.h"
#include "support/memory_screen.h"

namespace {

constexpr uint32_t BLACK = 0x000000, RED = 0xff0000, MAGENTA = 0xff00ff, CYAN = 0x00ffff, YELLOW = 0xffff00;

// A colour that no state has, painted over the whole screen first so that
// every block the scan fills shows, and every block it leaves alone too.
constexpr int PAINT_RED = 0x33, PAINT_GREEN = 0x66, PAINT_BLUE = 0x99;
constexpr uint32_t PAINT = 0x336699;

class ring_drawing_test : public memory_screen_test {
  protected:
    // Enters a 320 x 200 screen laid out for a width x height space of
    // blocks of pixel pixels, with both planes of cells 0, and paints it.
    void open(int32_t width, int32_t height, int32_t pixel, int32_t screen_width = 320, int32_t screen_height = 200) {
        set_default_space_info(&info);
        info.screen_width = screen_width;
        info.screen_height = screen_height;
        info.space_width = width;
        info.space_height = height;
        info.pixel_size = pixel;
        space = make_bare_space_info(width, height);
        info.space = &space;
        info.ring_marks_on = 1;
        cells.assign(2 * static_cast<size_t>(width * height), 0);
        buffer.assign(cells.size(), 0);
        open_window(&info);
        set_color(&info);
        paint_screen();
    }

    void paint_screen() { GrFilledBox(0, 0, GrMaxX(), GrMaxY(), GrAllocColor(PAINT_RED, PAINT_GREEN, PAINT_BLUE)); }

    // Sets cell (x, y) of the current generation and of the one before.
    void set_cell(int32_t x, int32_t y, int32_t now, int32_t before) {
        cells[space.current_plane + y * info.space_width + x] = static_cast<cell_state>(now);
        cells[space.next_plane + y * info.space_width + x] = static_cast<cell_state>(before);
    }

    // The one colour of the block of cell (x, y), or NO_PIXEL when its
    // pixels differ.
    uint32_t block_colour(const screen_image& image, int32_t x, int32_t y) const {
        const int32_t left = info.origin_x + x * info.pixel_size;
        const int32_t top = info.origin_y + y * info.pixel_size;
        const uint32_t first = pixel_at(image, left, top);
        for (int32_t dy = 0; dy < info.pixel_size; dy++) {
            for (int32_t dx = 0; dx < info.pixel_size; dx++) {
                if (pixel_at(image, left + dx, top + dy) != first) return NO_PIXEL;
            }
        }
        return first;
    }

    // Whether every pixel outside the space area still shows the paint.
    bool outside_is_painted(const screen_image& image) const {
        const int32_t right = info.origin_x + info.space_width * info.pixel_size - 1;
        const int32_t bottom = info.origin_y + info.space_height * info.pixel_size - 1;
        for (int32_t y = 0; y < image.height; y++) {
            for (int32_t x = 0; x < image.width; x++) {
                const bool inside = x >= info.origin_x && x <= right && y >= info.origin_y && y <= bottom;
                if (!inside && pixel_at(image, x, y) != PAINT) return false;
            }
        }
        return true;
    }

    cell_space space;
    space_info info;
    std::vector<cell_state> cells;
    std::vector<int32_t> buffer;
};

// A 2 x 2 ring, a lone 2 and a lone 3, a 5, a cell that became 0 and a
// cell 0 in both generations, in an 8 x 5 space of blocks of 3 pixels.
struct block_case {
    const char* name;
    int32_t x, y, now, before;
    uint32_t colour;
};

const block_case BLOCK_CASES[] = {
    {"ring cell in state 2 is yellow", 1, 1, 2, 0, YELLOW},
    {"ring cell in state 3 is yellow", 2, 1, 3, 7, YELLOW},
    {"ring cell that was 0 is yellow", 1, 2, 3, 0, YELLOW},
    {"ring cell that was 2 is yellow", 2, 2, 2, 2, YELLOW},
    {"lone 2 is red", 5, 1, 2, 0, RED},
    {"lone 3 is magenta", 5, 3, 3, 3, MAGENTA},
    {"other state in its own colour", 7, 4, 5, 1, CYAN},
    {"cell that became 0 is black", 3, 4, 0, 4, BLACK},
    {"cell that was 2 and became 0 is black", 0, 0, 0, 2, BLACK},
    {"cell 0 in both is not drawn", 4, 2, 0, 0, PAINT},
};

TEST_F(ring_drawing_test, fills_each_block_in_the_colour_its_mark_and_states_give) {
    open(8, 5, 3);
    space.current_plane = info.space_width * info.space_height;  // as after an odd number of steps
    space.next_plane = 0;
    for (const block_case& c : BLOCK_CASES) set_cell(c.x, c.y, c.now, c.before);
    show_ring_marks(&info, cells.data(), buffer.data());
    const screen_image image = shoot();
    ASSERT_GT(image.width, 0);
    for (const block_case& c : BLOCK_CASES) EXPECT_EQ(block_colour(image, c.x, c.y), c.colour) << c.name;
    EXPECT_EQ(block_colour(image, 6, 0), PAINT) << "a cell never set is not drawn";
    EXPECT_TRUE(outside_is_painted(image));
}

TEST_F(ring_drawing_test, draws_nothing_unless_drawing_and_highlighting_are_both_on) {
    const int32_t switches[][2] = {{0, 1}, {1, 0}, {0, 0}};
    for (const auto& s : switches) {
        open(8, 5, 3);
        for (const block_case& c : BLOCK_CASES) set_cell(c.x, c.y, c.now, c.before);
        const screen_image before = shoot();
        info.display_on = s[0];
        info.ring_marks_on = s[1];
        show_ring_marks(&info, cells.data(), buffer.data());
        EXPECT_EQ(shoot().rgb, before.rgb) << "display_on " << s[0] << ", ring_marks_on " << s[1];
        EXPECT_EQ(buffer[1 * 8 + 1], RING_MARK) << "the marks are computed all the same";
        EXPECT_EQ(buffer[40 + 1 * 8 + 1], RING_MARK);
    }
}

// Random generations on a cleared space area, drawn once by the literal
// drawing and once by the scan, over the same painted screen.
TEST_F(ring_drawing_test, pixels_equal_those_of_the_literal_drawing) {
    const int32_t shapes[][3] = {{1, 1, 5}, {1, 12, 4}, {15, 1, 4}, {2, 7, 3}, {9, 2, 3}, {13, 11, 2}, {64, 48, 1}};
    for (const auto& shape : shapes) {
        for (uint32_t seed = 0; seed < 6; seed++) {
            open(shape[0], shape[1], shape[2]);
            if (seed % 2 == 1) {
                space.current_plane = space.next_plane;
                space.next_plane = 0;
            }
            std::mt19937 rng(seed * 31u + static_cast<uint32_t>(shape[0] * 7 + shape[1]));
            const auto candidate_share = 2 + rng() % 7;  // candidates in about 2 to 8 cells of 10
            for (size_t i = 0; i < cells.size(); i++) {
                const auto roll = rng() % 10;
                cells[i] = (roll < candidate_share) ? 2 + static_cast<int32_t>(rng() % 2)
                                                    : ((roll % 2 == 0) ? 0 : static_cast<int32_t>(rng() % 9));
            }
            reference_show_ring_marks(&info, cells.data(), buffer.data());
            const screen_image expected = shoot();
            paint_screen();
            show_ring_marks(&info, cells.data(), buffer.data());
            ASSERT_EQ(shoot().rgb, expected.rgb) << shape[0] << " x " << shape[1] << ", seed " << seed;
        }
    }
}

// Rows longer than the stretch the drawing works out at a time (512
// cells), and a space that fills the screen to its edges.
TEST_F(ring_drawing_test, long_rows_and_spaces_at_the_screen_edges_draw_as_the_literal_drawing) {
    const int32_t shapes[][5] = {{1100, 9, 1, 1100, 200}, {700, 5, 2, 1400, 200}, {320, 200, 1, 320, 200},
                                 {106, 66, 3, 320, 200}};
    for (const auto& shape : shapes) {
        open(shape[0], shape[1], shape[2], shape[3], shape[4]);
        std::mt19937 rng(static_cast<uint32_t>(shape[0] + shape[1]));
        for (cell_state& cell : cells) {  // rings of 2s and 3s come about by chance among other states
            cell = rng() % 3 == 0 ? 2 + static_cast<int32_t>(rng() % 2) : static_cast<int32_t>(rng() % 9 * (rng() % 2));
        }
        reference_show_ring_marks(&info, cells.data(), buffer.data());
        const screen_image expected = shoot();
        paint_screen();
        show_ring_marks(&info, cells.data(), buffer.data());
        ASSERT_EQ(shoot().rgb, expected.rgb) << shape[0] << " x " << shape[1] << " at " << shape[2];
    }
}

// The screen shows the previous generation; after the scan it shows the
// current one with its rings, as if drawn on an empty space area.
TEST_F(ring_drawing_test, brings_a_screen_of_the_previous_generation_up_to_date) {
    open(9, 7, 4);
    const std::vector<std::string> before = {"2222.....", "2..2.4...", "2222.....", ".........",
                                             "...333...", "...3.3.1.", "...333..."};
    const std::vector<std::string> now = {".........", ".22......", ".22..4...", "......8..",
                                          "...333...", "...3.3...", "...3332.."};
    for (int32_t y = 0; y < 7; y++) {
        for (int32_t x = 0; x < 9; x++) {
            const auto state = [&](const std::vector<std::string>& rows) {
                return rows[y][x] == '.' ? 0 : rows[y][x] - '0';
            };
            set_cell(x, y, state(now), state(before));
        }
    }
    // The expected screen: the current generation drawn on a cleared area.
    const int32_t current = space.current_plane;
    clear_space(&info);
    show_ring_marks(&info, cells.data(), buffer.data());
    const screen_image expected = shoot();

    // The previous generation on the screen (with its rings), then the scan.
    paint_screen();
    clear_space(&info);
    space.current_plane = space.next_plane;
    space.next_plane = current;
    show_ring_marks(&info, cells.data(), buffer.data());  // the plane "before" that one is the current: all drawn
    space.next_plane = space.current_plane;
    space.current_plane = current;
    show_ring_marks(&info, cells.data(), buffer.data());
    EXPECT_EQ(shoot().rgb, expected.rgb);
    EXPECT_EQ(block_colour(expected, 1, 1), YELLOW);  // the new 2 x 2 ring
    EXPECT_EQ(block_colour(expected, 0, 0), BLACK);   // the old ring's cell, now empty
    EXPECT_EQ(block_colour(expected, 6, 6), RED);      // the spur itself
    EXPECT_EQ(block_colour(expected, 3, 4), MAGENTA);  // the spur broke the ring
}

}  // namespace
