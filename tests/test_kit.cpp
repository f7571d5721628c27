// The graphics kit on its memory driver: modes and sizes, the palette of
// colours, boxes with clipping, framed boxes, text, shots, and the kit's
// fatal errors. Colours are written 0xRRGGBB as shots show them; drawing
// takes the kit's colour values for them, from paint().
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "display/graphics_kit/grx.h"
#include "display/graphics_kit/screen_shot.h"
#include "support/files.h"
#include "support/memory_screen.h"

namespace {

// Most tests here draw through the kit's calls on a screen of 64 x 48 pixels, take a shot of it
// and compare its pixels with colours written as 0xRRGGBB. Colour values belong to the palette of
// the current mode, so a test calls paint() after the GrSetMode whose screen it draws on. The
// fixture sets the first mode, and loops over cases set it again to get a black screen and a fresh
// palette. The fatal errors are provoked in child processes by EXPECT_EXIT, which checks the exit
// status and the text on standard error.
constexpr int WIDTH = 64, HEIGHT = 48;
constexpr uint32_t RED = 0xff0000, GREEN = 0x00ff00, BLUE = 0x0000ff, WHITE = 0xffffff, BLACK = 0;

// The kit's colour value for a colour 0xRRGGBB in the current mode.
GrColor paint(uint32_t rgb) {
    // The top byte needs no mask because callers pass 24 bits at most: 0x123456 becomes 0x12, 0x34
    // and 0x56.
    return GrAllocColor(static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 0xff), static_cast<int>(rgb & 0xff));
}

class kit_test : public memory_screen_test {
  protected:
    void SetUp() override {
        memory_screen_test::SetUp();
        GrSetMode(GR_MODE_GRAPHICS, WIDTH, HEIGHT);
    }
};

// Every pixel of the shot against a rule for the expected colour.
template <typename Rule>
void expect_pixels(const screen_image& image, Rule expected) {
    // The size is checked first because the loops index by WIDTH and HEIGHT. A failed ASSERT
    // leaves only this helper, so the calling test goes on with its next case.
    ASSERT_EQ(image.width, WIDTH);
    ASSERT_EQ(image.height, HEIGHT);
    int wrong = 0;
    // The count rises only on a mismatch, as && skips the increment for a matching pixel. The
    // first five are reported with their places, and the final check gives the total, so a wholly
    // wrong screen does not print 3072 failures.
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            if (pixel_at(image, x, y) != expected(x, y) && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << pixel_at(image, x, y)
                              << ", expected " << expected(x, y);
    EXPECT_EQ(wrong, 0);
}

TEST_F(kit_test, graphics_mode_has_the_size_asked_and_a_black_screen) {
    // The red fill makes the black corners below meaningful: the new mode has to clear the screen,
    // not inherit it.
    GrFilledBox(0, 0, WIDTH - 1, HEIGHT - 1, paint(RED));
    GrSetMode(GR_MODE_GRAPHICS, 320, 200);
    EXPECT_EQ(GrMaxX(), 319);
    EXPECT_EQ(GrMaxY(), 199);
    screen_image image = shoot();
    EXPECT_EQ(image.width, 320);
    EXPECT_EQ(pixel_at(image, 0, 0), BLACK);
    EXPECT_EQ(pixel_at(image, 319, 199), BLACK);
}

TEST_F(kit_test, fixed_memory_size_overrides_the_size_asked) {
    // The extra spaces test that the setting is split on runs of blanks. The size asked below is
    // one that a plain memory driver refuses, so the mode succeeds only if 800 x 600 replaces it
    // before the size is judged.
    setenv("GRX20DRV", " memory 800   600 ", 1);
    GrSetMode(GR_MODE_GRAPHICS, 2147483647, 2147483647);
    EXPECT_EQ(GrMaxX(), 799);
    EXPECT_EQ(GrMaxY(), 599);
    // The environment belongs to the whole process, so the fixed size must not outlast this test.
    setenv("GRX20DRV", "memory", 1);
}

TEST_F(kit_test, colours_are_exact_and_clamped) {
    EXPECT_EQ(GrBlack(), 0);
    EXPECT_EQ(GrWhite(), 1);
    EXPECT_EQ(paint(BLACK), GrBlack());
    EXPECT_EQ(paint(WHITE), GrWhite());
    GrColor grey = paint(0x808080), magenta = paint(0xff00ff);
    // The set drops duplicates, so a size of 4 means that the four colours got four different
    // values.
    EXPECT_EQ(std::set<GrColor>({GrBlack(), GrWhite(), grey, magenta}).size(), 4u);
    EXPECT_EQ(paint(0x808080), grey);  // a repeat: the same entry
    // Components are clamped to 0..255 one by one: -4 becomes 0, 300 becomes 255 and 1 stays,
    // which is the colour 0x00ff01.
    EXPECT_EQ(GrAllocColor(-4, 300, 1), paint(0x00ff01));
    GrFilledBox(0, 0, 0, 0, grey);
    GrFilledBox(1, 0, 1, 0, magenta);
    GrFilledBox(2, 0, 2, 0, GrAllocColor(-4, 300, 1));
    GrFilledBox(3, 0, 3, 0, GrWhite());
    screen_image image = shoot();
    EXPECT_EQ(pixel_at(image, 0, 0), 0x808080u);
    EXPECT_EQ(pixel_at(image, 1, 0), 0xff00ffu);
    EXPECT_EQ(pixel_at(image, 2, 0), 0x00ff01u);
    EXPECT_EQ(pixel_at(image, 3, 0), WHITE);
}

// The 256 colours of a full palette: black, white and 254 shades of red.
uint32_t get_full_palette_colour(int i) {
    // Black and white come first because a new mode already holds them as 0 and 1. From i = 2 the
    // red is i - 1, so the shades run from 0x010000 to 0xfe0000, and pure red 0xff0000 is not
    // among them.
    return i == 0 ? BLACK : i == 1 ? WHITE : static_cast<uint32_t>(i - 1) << 16;
}

TEST_F(kit_test, a_full_palette_gives_the_nearest_colour_until_the_next_mode) {
    std::set<GrColor> values;
    // Every entry also gets a pixel of its own, 64 to a row in rows 0 to 3; entry 70, for
    // instance, lands at (6, 1). The shot can then show that later requests changed no entry.
    for (int i = 0; i < 256; ++i) {
        GrColor value = paint(get_full_palette_colour(i));
        values.insert(value);
        GrFilledBox(i % WIDTH, i / WIDTH, i % WIDTH, i / WIDTH, value);
    }
    EXPECT_EQ(values.size(), 256u);
    // With no room left, (100, 3, 0) gets the entry of 0x640000, which differs by 3 in green
    // alone. The shades on either side are further off by 1 in red as well.
    GrColor near_red_100 = GrAllocColor(100, 3, 0);
    EXPECT_EQ(near_red_100, paint(100 << 16));
    EXPECT_EQ(GrAllocColor(0, 0, 90), GrBlack());       // nearer black than any red or white
    // White is off by only 5, 15 and 25 in the three components, while the reds lack nearly all
    // the green and blue.
    EXPECT_EQ(GrAllocColor(250, 240, 230), GrWhite());
    // Row 10 lies clear of the palette's pixels in rows 0 to 3.
    GrFilledBox(0, 10, 0, 10, near_red_100);
    screen_image image = shoot();
    for (int i = 0; i < 256; ++i) EXPECT_EQ(pixel_at(image, i % WIDTH, i / WIDTH), get_full_palette_colour(i)) << i;
    EXPECT_EQ(pixel_at(image, 0, 10), 100u << 16);

    GrSetMode(GR_MODE_GRAPHICS, WIDTH, HEIGHT);  // a fresh palette with room again
    GrColor exact = GrAllocColor(100, 3, 0);
    // 2 is the first value after black and white, so the old entries are gone and the colour is
    // now stored exactly, 100 being 0x64.
    EXPECT_EQ(exact, 2);
    GrFilledBox(0, 0, 0, 0, exact);
    EXPECT_EQ(pixel_at(shoot(), 0, 0), 0x640300u);
}

// A value the mode never handed out draws black; of a value beyond a byte
// only the low byte counts.
TEST_F(kit_test, colour_values_not_handed_out_draw_black) {
    GrColor red = paint(RED);
    // On a green ground, a black pixel proves that the box was drawn and not skipped.
    GrFilledBox(0, 0, WIDTH - 1, HEIGHT - 1, paint(GREEN));
    // Adding 0x100 or taking away 0x1000000 leaves the low byte of red as it was, so both still
    // draw red. The low byte of -1 is 255, which this mode has not handed out, and that of
    // 0x00ff00 is 0, black itself.
    struct value_case {
        GrColor value;
        uint32_t expected;
    } cases[] = {{red, RED}, {red + 0x100, RED}, {red - 0x1000000, RED}, {200, BLACK}, {-1, BLACK}, {0x00ff00, BLACK}};
    for (int i = 0; i < 6; ++i) GrFilledBox(i, 0, i, 0, cases[i].value);
    // The fields run interior, top, right, bottom, left. Only the left edge has a value whose low
    // byte is red's, so it alone shows red, at x = 2 beside the interior that starts at 3.
    GrFBoxColors frame{200, 200, 200, 200, red + 0x300};
    GrFramedBox(3, 3, 4, 4, 1, &frame);
    GrTextOption option{};
    option.txo_font = &GrFont_PC8x14;
    option.txo_fgcolor = 0x7fffffff;
    option.txo_bgcolor = -2;
    GrDrawString("M", 1, 8, 8, &option);
    screen_image image = shoot();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(pixel_at(image, i, 0), cases[i].expected) << i;
    EXPECT_EQ(pixel_at(image, 3, 3), BLACK);
    EXPECT_EQ(pixel_at(image, 2, 3), RED);  // the left edge
    // One glyph cell is 8 x 14 pixels, here x 8 to 15 and y 8 to 21. Both text colours have low
    // bytes not handed out, 255 and 254, so the glyph and its background are equally black.
    for (int y = 8; y < 22; ++y)
        for (int x = 8; x < 16; ++x) EXPECT_EQ(pixel_at(image, x, y), BLACK) << x << ", " << y;
}

struct box_case {
    const char* name;
    int x1, y1, x2, y2;             // as passed
    int left, top, right, bottom;   // expected filled part of the screen; left > right: nothing
};

// The cases reach the ends of int because a width taken as x2 - x1 would overflow there. Boxes
// wholly off the screen expect left 1 and right 0, a range that no x satisfies.
const box_case BOX_CASES[] = {
    {"inside", 3, 4, 10, 6, 3, 4, 10, 6},
    {"corners swapped", 10, 6, 3, 4, 3, 4, 10, 6},
    {"one pixel", 5, 5, 5, 5, 5, 5, 5, 5},
    {"clipped left and top", -20, -3, 2, 1, 0, 0, 2, 1},
    {"clipped right and bottom", 60, 40, 100, 900, 60, 40, 63, 47},
    {"the whole int range", INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 63, 47},
    {"right of the screen", 64, 0, INT_MAX, 47, 1, 0, 0, 0},
    {"above the screen", 0, INT_MIN, 63, -1, 1, 0, 0, 0},
};

TEST_F(kit_test, filled_box_fills_its_corners_clipped_to_the_screen) {
    for (const box_case& c : BOX_CASES) {
        SCOPED_TRACE(c.name);
        // A new mode for each case wipes the box of the case before it.
        GrSetMode(GR_MODE_GRAPHICS, WIDTH, HEIGHT);
        GrFilledBox(c.x1, c.y1, c.x2, c.y2, paint(GREEN));
        expect_pixels(shoot(), [&](int x, int y) {
            return x >= c.left && x <= c.right && y >= c.top && y <= c.bottom ? GREEN : BLACK;
        });
    }
}

// The frame owner of a pixel for a framed box (l..r, t..b) of frame width w.
uint32_t framed_box_pixel(int x, int y, int l, int t, int r, int b, long long w, const GrFBoxColors& c) {
    if (x >= l && x <= r && y >= t && y <= b) return static_cast<uint32_t>(c.fbx_intcolor);
    // k is how many pixels (x, y) lies outside the box, as the largest of the four overhangs, in
    // long long because l may be INT_MIN. For the box 10..20 x 10..15, the pixel (8, 9) has
    // overhangs 2, -12, 1 and -6, so k is 2 and the pixel belongs to the left edge, as x is 10 -
    // 2.
    long long k = std::max({static_cast<long long>(l) - x, static_cast<long long>(x) - r,
                            static_cast<long long>(t) - y, static_cast<long long>(y) - b});
    if (k > w) return BLACK;
    // The order of these tests gives the corners to the top and bottom edges: (8, 8) of the same
    // box lies on both the top and the left ring line and counts as top.
    if (y == t - k) return static_cast<uint32_t>(c.fbx_topcolor);
    if (y == b + k) return static_cast<uint32_t>(c.fbx_bottomcolor);
    return static_cast<uint32_t>(x == l - k ? c.fbx_leftcolor : c.fbx_rightcolor);
}

TEST_F(kit_test, framed_box_draws_its_frame_outside_the_interior) {
    const GrFBoxColors colors{GREEN, 0x111111, 0x222222, 0x333333, 0x444444};  // as 0xRRGGBB
    // The last case reaches the screen by a single pixel. Its right and bottom sides are at
    // -2147483647, so a frame of width 2147483647 ends exactly at (0, 0), which takes the bottom
    // colour, and (1, 0) is one too far.
    struct frame_case {
        const char* name;
        int x1, y1, x2, y2, width;
    } cases[] = {
        {"width 1", 10, 10, 20, 15, 1},
        {"width 3, corners swapped", 20, 15, 10, 10, 3},
        {"frame clipped at the screen edge", 0, 1, 63, 46, 2},
        {"huge width", 30, 20, 31, 21, INT_MAX},
        {"box far outside, huge width", INT_MIN, INT_MIN, INT_MIN + 1, INT_MIN + 1, INT_MAX},
    };
    for (const frame_case& c : cases) {
        SCOPED_TRACE(c.name);
        GrSetMode(GR_MODE_GRAPHICS, WIDTH, HEIGHT);
        auto paint_edge = [](GrColor rgb) { return paint(static_cast<uint32_t>(rgb)); };
        // The colours are allocated again for each case because GrSetMode has just replaced the
        // palette. The rule below compares with the plain 0xRRGGBB set instead, since that is what
        // a shot holds.
        GrFBoxColors values{paint_edge(colors.fbx_intcolor), paint_edge(colors.fbx_topcolor),
                            paint_edge(colors.fbx_rightcolor), paint_edge(colors.fbx_bottomcolor),
                            paint_edge(colors.fbx_leftcolor)};
        GrFramedBox(c.x1, c.y1, c.x2, c.y2, c.width, &values);
        int l = std::min(c.x1, c.x2), r = std::max(c.x1, c.x2), t = std::min(c.y1, c.y2), b = std::max(c.y1, c.y2);
        expect_pixels(shoot(), [&](int x, int y) { return framed_box_pixel(x, y, l, t, r, b, c.width, colors); });
    }
}

GrTextOption make_text_option(GrColor foreground, GrColor background) {
    GrTextOption option{};
    option.txo_font = &GrFont_PC8x14;
    option.txo_fgcolor = foreground;
    option.txo_bgcolor = background;
    return option;
}

TEST_F(kit_test, text_draws_length_glyphs_with_background_and_nothing_more) {
    GrFilledBox(0, 0, WIDTH - 1, HEIGHT - 1, paint(RED));
    GrTextOption option = make_text_option(paint(WHITE), paint(BLUE));
    // Only 2 of the 3 characters are asked for, so the text covers x 8 to 23 and y 10 to 23, and
    // the place where "#" would stand must stay red.
    GrDrawString("AB#", 2, 8, 10, &option);
    screen_image image = shoot();
    std::set<uint32_t> inside;
    int white = 0;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            bool in_text = x >= 8 && x < 24 && y >= 10 && y < 24;
            if (!in_text) {
                EXPECT_EQ(pixel_at(image, x, y), RED) << x << ", " << y;
                continue;
            }
            inside.insert(pixel_at(image, x, y));
            white += pixel_at(image, x, y) == WHITE;
        }
    // Equality demands both colours and no third: red showing through would mean that the
    // background was not filled.
    EXPECT_EQ(inside, (std::set<uint32_t>{WHITE, BLUE}));
    EXPECT_GT(white, 20);
}

TEST_F(kit_test, text_is_clipped_at_the_screen_edges) {
    GrTextOption option = make_text_option(paint(WHITE), paint(BLUE));
    // Ten glyphs are 80 pixels wide and cover x -4 to 75 and y -7 to 6. The pixel (63, 6) is
    // therefore in the last text row and (63, 7) just below it.
    GrDrawString("MMMMMMMMMM", 10, -4, -7, &option);
    // Adding the text's width to this x would overflow int, and a wrapped sum could bring glyphs
    // back onto the screen.
    GrDrawString("MMMMMMMMMM", 10, INT_MAX - 8, 0, &option);  // far right: nothing
    screen_image image = shoot();
    EXPECT_EQ(pixel_at(image, 0, 0), BLUE);
    EXPECT_EQ(pixel_at(image, 63, 6), BLUE);
    EXPECT_EQ(pixel_at(image, 63, 7), BLACK);
}

TEST(font_test, printable_glyphs_differ_and_fit_their_cell) {
    const GrFont& font = GrFont_PC8x14;
    EXPECT_EQ(font.width, 8);
    EXPECT_EQ(font.height, 14);
    EXPECT_EQ(font.proportional, 0);
    std::set<std::string> seen;
    for (int code = 32; code <= 126; ++code) {
        // A glyph is 14 bytes, one for each row of 8 pixels, and the table starts at code 0, so
        // "A" (65) begins at byte 910.
        std::string glyph(reinterpret_cast<const char*>(font.glyphs + code * 14), 14);
        EXPECT_TRUE(seen.insert(glyph).second) << "glyph of " << static_cast<char>(code) << " repeats another";
        bool empty = glyph == std::string(14, '\0');
        EXPECT_EQ(empty, code == ' ') << static_cast<char>(code);
    }
    // Twelve characters of a fixed width of 8 make 96.
    EXPECT_EQ(GrProportionalTextWidth(&font, "Time=      0", 12, 0), 96);
}

TEST_F(kit_test, png_and_ppm_shots_hold_the_same_pixels) {
    // The three bytes of each colour differ, so swapped channels would show, and the second box
    // marks the very last pixel, where a lost row or column would show.
    GrFilledBox(1, 2, 30, 40, paint(0x123456));
    GrFilledBox(WIDTH - 1, HEIGHT - 1, WIDTH - 1, HEIGHT - 1, paint(0xfedcba));
    screen_image ppm = shoot("a.ppm");
    screen_image png = shoot("a.png");
    ASSERT_EQ(ppm.width, WIDTH);
    EXPECT_EQ(png.width, WIDTH);
    EXPECT_EQ(png.height, HEIGHT);
    EXPECT_EQ(png.rgb, ppm.rgb);
    EXPECT_EQ(pixel_at(ppm, 1, 2), 0x123456u);
    EXPECT_EQ(pixel_at(ppm, 63, 47), 0xfedcbau);
    // A PNG file begins with the byte 0x89 and then these letters, so the name's ending must
    // really have chosen the format.
    EXPECT_EQ(read_file(folder / "a.png").substr(1, 3), "PNG");
}

using kit_death_test = kit_test;

TEST_F(kit_death_test, drawing_in_text_mode_is_the_kits_error) {
    GrTextOption option = make_text_option(GrWhite(), GrBlack());
    GrFBoxColors colors{0, 0, 0, 0, 0};
    // The pattern is anchored at both ends, so the child may print nothing but this message.
    const char* message = "^GRX Error: graphics operation attempted in text mode\n$";
    // The mode changes only in the child, so the parent stays in graphics mode for the next check.
    // The inner parentheses make the two calls one macro argument.
    EXPECT_EXIT((GrSetMode(GR_MODE_TEXT), GrFilledBox(0, 0, 1, 1, GrWhite())), testing::ExitedWithCode(1), message);
    EXPECT_EXIT((GrSetMode(GR_MODE_TEXT), GrFramedBox(0, 0, 1, 1, 1, &colors)), testing::ExitedWithCode(1), message);
    EXPECT_EXIT((GrSetMode(GR_MODE_TEXT), GrDrawString("a", 1, 0, 0, &option)), testing::ExitedWithCode(1), message);
}

TEST_F(kit_death_test, a_screen_that_cannot_be_had_ends_with_grsetmode) {
    // After the first case, width and height are wrong one at a time, so each has to be checked
    // for itself, both for being too large and for being zero or negative.
    struct size_case {
        int width, height;
    } cases[] = {{2147483647, 2147483647}, {16385, 200}, {320, 16385}, {0, 200}, {320, -1}};
    for (const size_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_EXIT(GrSetMode(GR_MODE_GRAPHICS, c.width, c.height), testing::ExitedWithCode(1),
                    "^GrSetMode: no screen of -?[0-9]+ x -?[0-9]+ pixels can be had .*\n$");
    }
}

TEST_F(kit_death_test, a_bad_driver_setting_ends_with_grsetmode) {
    const char* settings[] = {"vga", "memory 800", "memory 0 600", "memory 800 600 1", "memory -5 600",
                              "memory 16385 600", "memory 8x0 600", "SDL", "sdl memory"};
    for (const char* setting : settings) {
        SCOPED_TRACE(setting);
        // The setting is changed inside the child and needs no putting back. The size asked is an
        // ordinary one, so the refusal comes from the setting.
        EXPECT_EXIT((setenv("GRX20DRV", setting, 1), GrSetMode(GR_MODE_GRAPHICS, 640, 480)),
                    testing::ExitedWithCode(1), "^GrSetMode: GRX20DRV \".*\" names no driver .*\n$");
    }
}

TEST_F(kit_death_test, a_shot_that_cannot_be_written_ends_the_run) {
    EXPECT_EXIT(write_screen_shot("/nonexistent-folder/x.png"), testing::ExitedWithCode(1),
                "^GRX shot: \"/nonexistent-folder/x.png\" cannot be opened.\n$");
}

}  // namespace
