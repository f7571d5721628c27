// Screen layout and drawing on the memory driver: the origin arithmetic and
// the refusal of a space too large, the frame, the state colours, blocks,
// the full redraw from the current plane, and the time counter.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/graphics_kit/grx.h"
#include "display/space_info.h"
#include "support/bare_space.h"
#include "support/memory_screen.h"

namespace {

// The tests draw through the display functions on the memory driver, take the screen with shoot()
// and compare single pixels with expected 0xRRGGBB values. open() on the fixture comes first in
// each drawing test, since it gives info the layout, the origin and the colours that later calls
// use. Several tests paint the screen red before drawing, so that a pixel drawn black or blue can
// be told from one never touched. info and space are shared by the fixture's methods and a test
// may call open() again, so an origin has to be read after the latest call.
constexpr uint32_t BLUE = 0x0000ff, BLACK = 0, WHITE = 0xffffff, RED = 0xff0000;

class display_test : public memory_screen_test {
  protected:
    void SetUp() override {
        memory_screen_test::SetUp();
        set_default_space_info(&info);
    }

    // The environment outlives a test within the process, so the plain driver string is put back
    // here for the tests that follow one which set a size in it.
    void TearDown() override { setenv("GRX20DRV", "memory", 1); }

    // The layout of the defaults changed by the arguments, entered.
    void open(int screen_width, int screen_height, int width, int height, int pixel) {
        info.screen_width = screen_width;
        info.screen_height = screen_height;
        info.space_width = width;
        info.space_height = height;
        info.pixel_size = pixel;
        space = make_bare_space_info(width, height);  // its planes are unused by the layout
        info.space = &space;
        // The window is opened after all sizes are in place, because the origin is worked out
        // here; set_color follows, as colours are allocated in the mode that was set.
        open_window(&info);
        set_color(&info);
    }

    // Paints the whole screen red, a colour that no layout draws.
    void paint_red() { GrFilledBox(0, 0, GrMaxX(), GrMaxY(), GrAllocColor(255, 0, 0)); }

    // info.space holds this member's address after open(), so a test that changes the planes here
    // changes what display_all_cell reads.
    cell_space space;
    space_info info;
};

// The expected origin is (screen size - cells x pixel) / 2 in each direction, in screen pixels.
struct layout_case {
    const char* name;
    int screen_width, screen_height, width, height, pixel;
    int origin_x, origin_y;
};

// The defaults give (640 - 200 x 2) / 2 = 120 and (480 - 400) / 2 = 40. A width of 401 leaves 239
// spare pixels, so 119 go left and 120 right. At 641 x 481 the difference is -1, and -1 / 2
// truncates to 0, where rounding down would give -1.
const layout_case LAYOUT_CASES[] = {
    {"defaults", 640, 480, 200, 200, 2, 120, 40},
    {"401 wide: the spare pixel on the right", 640, 480, 401, 1, 1, 119, 239},
    {"as wide and high as the screen", 640, 480, 320, 240, 2, 0, 0},
    {"one over in width and height: still accepted", 640, 480, 641, 481, 1, 0, 0},
    {"blocks of 3", 320, 200, 100, 60, 3, 10, 10},
};

TEST_F(display_test, origin_centres_the_space_truncating_toward_zero) {
    for (const layout_case& c : LAYOUT_CASES) {
        SCOPED_TRACE(c.name);
        open(c.screen_width, c.screen_height, c.width, c.height, c.pixel);
        EXPECT_EQ(info.origin_x, c.origin_x);
        EXPECT_EQ(info.origin_y, c.origin_y);
    }
}

TEST_F(display_test, origin_comes_from_the_size_the_kit_reports) {
    // This must come before open(), which enters the mode. The driver then reports 800 x 600
    // whatever size is asked, so the origin is (800 - 400) / 2 = 200 and (600 - 400) / 2 = 100.
    setenv("GRX20DRV", "memory 800 600", 1);
    open(640, 480, 200, 200, 2);
    EXPECT_EQ(info.origin_x, 200);
    EXPECT_EQ(info.origin_y, 100);
    open(2147483647, 2147483647, 800, 600, 1);  // the size asked is not used at all
    EXPECT_EQ(info.origin_x, 0);
}

TEST_F(display_test, open_window_fills_the_text_option_and_the_frame_colours) {
    open(640, 480, 200, 200, 2);
    EXPECT_EQ(info.time_text_option.txo_font, &GrFont_PC8x14);
    EXPECT_EQ(info.time_text_option.txo_fgcolor, GrWhite());
    EXPECT_EQ(info.time_text_option.txo_bgcolor, GrBlack());
    // The GRX constants for these four fields are not negative, so a sum of 0 means that each is
    // 0: byte text, running right, aligned left and top.
    EXPECT_EQ(info.time_text_option.txo_chrtype + info.time_text_option.txo_direct +
                  info.time_text_option.txo_xalign + info.time_text_option.txo_yalign,
              0);
    const GrFBoxColors& frame = info.frame_colors;
    EXPECT_EQ(frame.fbx_intcolor, GrBlack());
    for (GrColor edge : {frame.fbx_topcolor, frame.fbx_rightcolor, frame.fbx_bottomcolor, frame.fbx_leftcolor})
        EXPECT_EQ(edge, GrAllocColor(0, 0, 255));
}

using display_death_test = display_test;

// Two over is the first size refused: (640 - 642) / 2 is -1, while one over still truncates to 0.
// The last two cases need a product wider than 32 bits: 65536 x 65536 is 2 to the 32nd, which cut
// to 32 bits would look like a space of width 0 that fits.
TEST_F(display_death_test, a_space_beyond_the_screen_is_refused_after_a_key) {
    struct too_large_case {
        const char* name;
        int width, height, pixel;
    } cases[] = {
        {"two over in width", 642, 1, 1},
        {"two over in height", 1, 241, 2},
        {"W x P wraps to 0 in 32 bits", 65536, 1, 65536},
        {"W x P beyond 32 bits", 2147483647, 2147483647, 2147483647},
    };
    for (const too_large_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The block runs in a child process, so its reopened stdin and its exit do not touch this
        // one. A space wrongly accepted reaches exit(0) and fails the expected status 1; the
        // anchors make the message the whole of stderr.
        EXPECT_EXIT(
            {
                std::freopen("/dev/null", "r", stdin);  // the key wait returns at once
                open(640, 480, c.width, c.height, c.pixel);
                std::exit(0);
            },
            testing::ExitedWithCode(1), "^Too large spatial image. Select smaller pixel size.\nPress any key.\n$");
    }
}

TEST_F(display_test, clear_space_draws_the_frame_one_pixel_outside_a_black_area) {
    open(640, 480, 200, 200, 2);
    paint_red();
    clear_space(&info);
    screen_image image = shoot();
    // The area covers x 120 to 519 and y 40 to 439, so the frame lies on 119, 520, 39 and 440.
    // This range takes in the corners, and the red rows at 38 and 441 show that the frame is one
    // pixel thick.
    for (int x = 119; x <= 520; ++x) {
        EXPECT_EQ(pixel_at(image, x, 39), BLUE) << x;
        EXPECT_EQ(pixel_at(image, x, 440), BLUE) << x;
        EXPECT_EQ(pixel_at(image, x, 38), RED) << x;
        EXPECT_EQ(pixel_at(image, x, 441), RED) << x;
    }
    for (int y = 40; y <= 439; ++y) {
        EXPECT_EQ(pixel_at(image, 119, y), BLUE) << y;
        EXPECT_EQ(pixel_at(image, 520, y), BLUE) << y;
        EXPECT_EQ(pixel_at(image, 118, y), RED) << y;
        EXPECT_EQ(pixel_at(image, 521, y), RED) << y;
        for (int x = 120; x <= 519; ++x)
            if (pixel_at(image, x, y) != BLACK) FAIL() << "space area not black at " << x << ", " << y;
    }
}

// With origin_x 0 the side lines would fall on x = -1 and x = 320, both off the screen. The rows
// above and below, 49 and 150, still show, and the first and last columns belong to the cells.
TEST_F(display_test, a_space_as_wide_as_the_screen_shows_no_side_frame) {
    open(320, 200, 160, 50, 2);  // 320 wide, 100 high
    clear_space(&info);
    screen_image image = shoot();
    EXPECT_EQ(info.origin_y, 50);
    EXPECT_EQ(pixel_at(image, 0, 49), BLUE);
    EXPECT_EQ(pixel_at(image, 319, 150), BLUE);
    EXPECT_EQ(pixel_at(image, 0, 50), BLACK);
    EXPECT_EQ(pixel_at(image, 319, 149), BLACK);
}

TEST_F(display_test, every_state_has_its_colour) {
    const uint32_t colours[NUM_STATES] = {0x000000, 0x0000ff, 0xff0000, 0xff00ff, 0x00ff00,
                                          0x00ffff, 0xffff00, 0xffffff, 0x808080};
    open(320, 200, 9, 1, 2);
    paint_red();
    // One cell for each state, side by side. On the red paint, state 0 has to be drawn black to
    // pass; on an unpainted screen it could pass without being drawn.
    for (int state = 0; state < NUM_STATES; ++state) display_cell(&info, state, 0, state);
    screen_image image = shoot();
    // Compares the allocated colours themselves: a set drops duplicates, so its size falls if two
    // states share one.
    EXPECT_EQ(std::set<GrColor>(info.state_color, info.state_color + NUM_STATES).size(), size_t{NUM_STATES});
    for (int state = 0; state < NUM_STATES; ++state) {
        SCOPED_TRACE(state);
        EXPECT_EQ(pixel_at(image, info.origin_x + 2 * state, info.origin_y), colours[state]);
        EXPECT_EQ(pixel_at(image, info.origin_x + 2 * state + 1, info.origin_y + 1), colours[state]);
    }
}

TEST_F(display_test, a_block_is_exactly_pixel_size_square) {
    for (int pixel : {1, 3}) {
        SCOPED_TRACE(pixel);
        open(320, 200, 20, 10, pixel);
        display_cell(&info, 4, 7, 6);
        screen_image image = shoot();
        int left = info.origin_x + 4 * pixel, top = info.origin_y + 7 * pixel;
        std::set<std::pair<int, int>> yellow;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                if (pixel_at(image, x, y) == 0xffff00) yellow.insert({x, y});
        // The count is taken over the whole screen, so a stray yellow pixel fails too. For pixel 3
        // the origin is (130, 85) and the block runs from (142, 106) to (144, 108): 9 pixels, with
        // both opposite corners among them.
        EXPECT_EQ(yellow.size(), static_cast<size_t>(pixel * pixel));
        EXPECT_TRUE(yellow.count({left, top}));
        EXPECT_TRUE(yellow.count({left + pixel - 1, top + pixel - 1}));
    }
}

TEST_F(display_test, display_cell_with_state_0_paints_black) {
    open(320, 200, 20, 10, 3);
    display_cell(&info, 2, 2, 7);
    display_cell(&info, 2, 2, 0);
    screen_image image = shoot();
    for (int d = 0; d < 3; ++d) EXPECT_EQ(pixel_at(image, info.origin_x + 6 + d, info.origin_y + 6 + d), BLACK);
}

TEST_F(display_test, display_all_cell_draws_the_current_plane_only) {
    // Each plane has 4 x 3 = 12 cells stored row by row, so cell (x, y) of the second plane is at
    // 12 + y x 4 + x.
    open(320, 200, 4, 3, 5);
    std::vector<cell_state> cells(2 * 12, 0);
    space.current_plane = 12;  // the second plane holds the generation on the screen
    space.next_plane = 0;
    cells[0 + 1] = 7;          // the other plane: must not show
    cells[12 + 2 * 4 + 3] = 2;  // cell (3, 2)
    display_cell(&info, 0, 0, 5);  // drawn before: cleared by the redraw
    display_all_cell(&info, cells.data());
    screen_image image = shoot();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            uint32_t expected = (x == 3 && y == 2) ? RED : BLACK;
            // An offset of 2 is the middle of a block of 5. The red expected at (3, 2) is the
            // colour of state 2, not paint.
            EXPECT_EQ(pixel_at(image, info.origin_x + 5 * x + 2, info.origin_y + 5 * y + 2), expected) << x << y;
        }
    EXPECT_EQ(pixel_at(image, info.origin_x - 1, info.origin_y - 1), BLUE);
}

// The counter's box, (0, 0) to (96, 14), as a list of pixels.
std::vector<uint32_t> get_counter_box(const screen_image& image) {
    // Row by row, 97 pixels to a row, so pixel (x, y) is at y x 97 + x; the comparison of two
    // times below relies on this.
    std::vector<uint32_t> box;
    for (int y = 0; y <= 14; ++y)
        for (int x = 0; x <= 96; ++x) box.push_back(pixel_at(image, x, y));
    return box;
}

// "Time=" and seven places make 12 characters of 8 x 14, which is 96 x 14 pixels. The box is one
// pixel larger each way, so column 96 and row 14 stay black; the loops go one further to find the
// red outside.
TEST_F(display_test, time_counter_is_white_on_a_black_box_of_97_by_15) {
    open(320, 200, 10, 10, 1);
    paint_red();
    display_time(&info, 0);
    screen_image image = shoot();
    int white = 0;
    for (int y = 0; y <= 15; ++y)
        for (int x = 0; x <= 97; ++x) {
            uint32_t colour = pixel_at(image, x, y);
            if (x == 97 || y == 15) {
                EXPECT_EQ(colour, RED) << x << ", " << y;
            } else if (x == 96 || y >= 14) {
                EXPECT_EQ(colour, BLACK) << x << ", " << y;
            } else {
                EXPECT_TRUE(colour == BLACK || colour == WHITE) << x << ", " << y;
                white += colour == WHITE;
            }
        }
    EXPECT_GT(white, 50);  // "Time=" and a 0 are there
}

// The pixels of character cell `index` of the counter (8 x 14 pixels each).
std::vector<uint32_t> get_character_cell(const screen_image& image, int index) {
    std::vector<uint32_t> cell;
    for (int y = 0; y < 14; ++y)
        for (int x = 8 * index; x < 8 * index + 8; ++x) cell.push_back(pixel_at(image, x, y));
    return cell;
}

// The whole text of the unsigned time is drawn, up to "Time=4294967295":
// past seven digits, each further digit widens the box by a cell, so that
// 10000005 reads 10000005 and not 1000000.
TEST_F(display_test, time_counter_draws_the_whole_unsigned_time) {
    open(320, 200, 10, 10, 1);
    // Painting red before each drawing leaves nothing of an earlier, wider counter in the image.
    auto draw = [&](int32_t time) {
        paint_red();
        display_time(&info, time);
        return shoot();
    };
    screen_image five = draw(5);  // "Time=      5": the 5 in cell 11
    const std::vector<uint32_t> digit_five = get_character_cell(five, 11);
    const std::vector<uint32_t> digit_zero = get_character_cell(draw(0), 11);
    struct wide_case {
        int32_t time;
        int characters;
    };
    // Both times end in 5, so their last character can be compared with the known 5.
    // "Time=10000005" has 13 characters, putting the box's right column at 8 x 13 = 104 and red at
    // 105.
    for (const wide_case& c : {wide_case{10000005, 13}, wide_case{-1, 15}}) {  // -1 is 4294967295
        SCOPED_TRACE(c.time);
        screen_image image = draw(c.time);
        EXPECT_EQ(get_character_cell(image, c.characters - 1), digit_five) << "the last digit";
        for (int y = 0; y <= 15; ++y) {
            EXPECT_EQ(pixel_at(image, 8 * c.characters, y), y <= 14 ? BLACK : RED) << "the box's right column";
            EXPECT_EQ(pixel_at(image, 8 * c.characters + 1, y), RED) << "beyond the box";
        }
    }
    EXPECT_EQ(get_character_cell(draw(10000005), 6), digit_zero);  // "Time=10000005": its 0s are there
    // Both texts begin with the same 12 characters, "Time=1234567", so the boxes can differ only
    // in column 96: there the longer time's eighth digit starts, while the shorter one has its
    // black edge.
    EXPECT_NE(get_counter_box(draw(123456789)), get_counter_box(draw(1234567)));
    // The digits of a longer time do not stay beside a shorter one (the
    // time wraps round from 4294967295 to 0).
    paint_red();
    // No red is painted between these two calls. The first box reaches x = 120 and the second
    // alone only x = 96, so columns 97 to 120 are black only if the old digits were wiped.
    display_time(&info, -1);
    display_time(&info, 0);
    screen_image wrapped = shoot();
    for (int x = 97; x <= 120; ++x) EXPECT_EQ(pixel_at(wrapped, x, 5), BLACK) << x;
    EXPECT_EQ(get_counter_box(wrapped), get_counter_box(draw(0)));
    std::vector<uint32_t> zero = get_counter_box(draw(0)), one = get_counter_box(draw(1));
    for (int y = 0; y <= 14; ++y)
        for (int x = 0; x <= 96; ++x)
            if (x < 88 && zero[y * 97 + x] != one[y * 97 + x]) FAIL() << "only the last digit differs: " << x;
    EXPECT_NE(zero, one);
}

}  // namespace
