// The window's layout and the shrinking filter, without a window
// (display/graphics_kit/grx_scale.h): where the picture goes at any
// window size, that a shrunk picture keeps every one-pixel line with the
// share of each window pixel it covers, keeps flat colours and edges
// exact, and that redoing only the part under a changed rectangle gives
// the same picture as redoing the whole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "display/graphics_kit/grx_scale.h"

namespace {

// A screen of palette indices; index 0 is black and 1 white.
struct test_screen {
    int32_t width, height;
    std::vector<uint8_t> pixels;
    std::vector<uint32_t> palette;
    test_screen(int32_t w, int32_t h) : width(w), height(h), pixels(size_t(w) * h, 0), palette(256, 0) {
        for (int i = 1; i < 256; ++i) palette[i] = 0x010101u * static_cast<uint32_t>(i * 97 % 256) ^ (i << 16);
        palette[1] = 0xffffff;
    }
    grx_indexed_picture get_picture() const { return {pixels.data(), width, height, palette.data()}; }
    void set(int x, int y, uint8_t index) { pixels[size_t(y) * width + x] = index; }
};

// The whole screen shrunk to width x height.
std::vector<uint32_t> shrink_whole(const test_screen& screen, int32_t width, int32_t height) {
    std::vector<uint32_t> out(size_t(width) * height, 0xdeadbeef);
    grx_indexed_picture picture = screen.get_picture();
    shrink_screen_area(&picture, width, height, grx_area{0, 0, width - 1, height - 1}, out.data(), width);
    return out;
}

// The share of picture pixel i (of out_side along an axis of side) that
// screen pixel s covers, reckoned in real numbers.
double get_share(int side, int out_side, int i, int s) {
    double size = static_cast<double>(side) / out_side;
    double overlap = std::min<double>(s + 1, (i + 1) * size) - std::max<double>(s, i * size);
    return std::max(0.0, overlap) / size;
}

TEST(WindowLayout, PlacesThePictureWholeTimesOrShrunkAndCentred) {
    struct layout_case {
        int32_t screen_width, screen_height, area_width, area_height;
        grx_layout expected;  // picture width, height, x, y, width, height, factor
    };
    const layout_case cases[] = {
        {640, 480, 640, 480, {640, 480, 0, 0, 640, 480, 1}},     // the screen's size
        {640, 480, 1300, 980, {640, 480, 10, 10, 1280, 960, 2}},  // twice, with bars
        {320, 200, 1000, 500, {320, 200, 180, 50, 640, 400, 2}},   // the height limits the factor
        {640, 480, 700, 479, {639, 479, 30, 0, 639, 479, 0}},     // one row short: shrunk, not cut
        {640, 480, 400, 300, {400, 300, 0, 0, 400, 300, 0}},
        {640, 480, 517, 333, {444, 333, 36, 0, 444, 333, 0}},
        {640, 480, 100, 1000, {100, 75, 0, 462, 100, 75, 0}},
        {640, 480, 1, 1, {1, 1, 0, 0, 1, 1, 0}},
        {16384, 200, 320, 200, {320, 4, 0, 98, 320, 4, 0}},
        {16384, 1, 100, 100, {100, 1, 0, 49, 100, 1, 0}},  // never less than a pixel
    };
    for (const layout_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen_width) + " x " + std::to_string(c.screen_height) + " in " +
                     std::to_string(c.area_width) + " x " + std::to_string(c.area_height));
        grx_layout got = plan_window_layout(c.screen_width, c.screen_height, c.area_width, c.area_height);
        EXPECT_EQ(got.picture_width, c.expected.picture_width);
        EXPECT_EQ(got.picture_height, c.expected.picture_height);
        EXPECT_EQ(got.x, c.expected.x);
        EXPECT_EQ(got.y, c.expected.y);
        EXPECT_EQ(got.width, c.expected.width);
        EXPECT_EQ(got.height, c.expected.height);
        EXPECT_EQ(got.factor, c.expected.factor);
    }
}

// A white line one pixel wide, at every column of the screen in turn:
// each window pixel shows it with the share of the pixel it covers (to the
// nearest whole value), so the line never vanishes, and every row of the
// window shows the same.
TEST(WindowShrink, AOnePixelLineShowsWithItsShareAtEveryShrink) {
    constexpr int SIDE = 64;
    for (int out_width : {63, 48, 40, 33, 32, 17, 5, 1}) {
        for (int column = 0; column < SIDE; ++column) {
            SCOPED_TRACE("shrunk to " + std::to_string(out_width) + ", line at " + std::to_string(column));
            test_screen screen(SIDE, 10);
            for (int y = 0; y < 10; ++y) screen.set(column, y, 1);
            std::vector<uint32_t> out = shrink_whole(screen, out_width, 7);
            int brightest = 0;
            for (int i = 0; i < out_width; ++i) {
                double share = 255 * get_share(SIDE, out_width, i, column);
                uint32_t got = out[i] & 0xff;
                ASSERT_GE(got, std::floor(share)) << i;
                ASSERT_LE(got, std::ceil(share)) << i;
                for (int j = 0; j < 7; ++j) ASSERT_EQ(out[size_t(j) * out_width + i], 0x010101u * got) << i;
                brightest = std::max(brightest, static_cast<int>(got));
            }
            // At worst the line lies half in each of two window pixels.
            EXPECT_GE(brightest, static_cast<int>(255.0 * out_width / SIDE / 2));
        }
    }
}

TEST(WindowShrink, AFlatAreaKeepsItsColourExactly) {
    test_screen screen(37, 23);
    for (uint8_t& pixel : screen.pixels) pixel = 200;
    for (auto [width, height] : {std::pair{36, 22}, {19, 11}, {7, 3}, {1, 1}}) {
        for (uint32_t colour : shrink_whole(screen, width, height)) ASSERT_EQ(colour, screen.palette[200]);
    }
}

// A white border round a black screen: the window's border pixels all show
// it (the first and last window pixels cover the screen's edges exactly),
// and a window pixel shows it only where its area reaches the border.
TEST(WindowShrink, EdgesLandOnTheEdgesExactly) {
    test_screen screen(50, 30);
    for (int x = 0; x < 50; ++x) screen.set(x, 0, 1), screen.set(x, 29, 1);
    for (int y = 0; y < 30; ++y) screen.set(0, y, 1), screen.set(49, y, 1);
    for (auto [width, height] : {std::pair{49, 29}, {33, 20}, {17, 9}, {3, 2}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        std::vector<uint32_t> out = shrink_whole(screen, width, height);
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i) {
                bool reaches = get_share(50, width, i, 0) > 0 || get_share(50, width, i, 49) > 0 ||
                               get_share(30, height, j, 0) > 0 || get_share(30, height, j, 29) > 0;
                bool on_border = i == 0 || j == 0 || i == width - 1 || j == height - 1;
                uint32_t colour = out[size_t(j) * width + i];
                EXPECT_EQ(colour != 0, reaches) << i << ", " << j;
                if (on_border) {
                    EXPECT_NE(colour, 0u) << i << ", " << j;
                }
            }
    }
}

// The window keeps its shrunk picture and redoes only what lies under the
// screen's changed rectangle: that must give the picture a whole redo gives.
TEST(WindowShrink, RedoingTheChangedPartMatchesRedoingTheWhole) {
    struct change_case {
        grx_area changed;
    };
    const change_case cases[] = {
        {{0, 0, 0, 0}}, {{99, 69, 99, 69}}, {{13, 7, 13, 7}}, {{10, 20, 57, 21}}, {{0, 0, 99, 69}}, {{41, 0, 41, 69}},
    };
    for (auto [width, height] : {std::pair{99, 69}, {61, 43}, {30, 21}, {7, 5}}) {
        for (const change_case& c : cases) {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + ", changed " +
                         std::to_string(c.changed.x1) + "," + std::to_string(c.changed.y1) + " to " +
                         std::to_string(c.changed.x2) + "," + std::to_string(c.changed.y2));
            test_screen screen(100, 70);
            for (size_t i = 0; i < screen.pixels.size(); ++i) screen.pixels[i] = static_cast<uint8_t>(i * 31 % 7);
            std::vector<uint32_t> kept = shrink_whole(screen, width, height);
            for (int y = c.changed.y1; y <= c.changed.y2; ++y)
                for (int x = c.changed.x1; x <= c.changed.x2; ++x) screen.set(x, y, static_cast<uint8_t>(100 + x + y));
            grx_indexed_picture picture = screen.get_picture();
            grx_area area = find_shrunk_area(&picture, width, height, c.changed);
            ASSERT_TRUE(area.x1 >= 0 && area.y1 >= 0 && area.x2 < width && area.y2 < height);
            shrink_screen_area(&picture, width, height, area, kept.data() + size_t(area.y1) * width + area.x1, width);
            EXPECT_EQ(kept, shrink_whole(screen, width, height));
        }
    }
}

TEST(WindowLayout, MapsWindowPointsToTheScreenPixelShown) {
    struct point_case {
        int32_t area_width, area_height, x, y, screen_x, screen_y;
    };
    const point_case cases[] = {
        {660, 420, 10, 10, 0, 0},      // twice, bars of 10: the first pixel shown
        {660, 420, 11, 13, 0, 1},
        {660, 420, 649, 409, 319, 199}, // the last
        {660, 420, 0, 419, 0, 199},     // on the bars: the nearest edge
        {660, 420, 659, 0, 319, 0},
        {160, 100, 80, 50, 160, 100},   // halved
        {160, 100, 159, 99, 318, 198},
    };
    for (const point_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y) + " in " + std::to_string(c.area_width));
        grx_layout layout = plan_window_layout(320, 200, c.area_width, c.area_height);
        int32_t x = -1, y = -1;
        map_window_point(&layout, 320, 200, c.x, c.y, &x, &y);
        EXPECT_EQ(x, c.screen_x);
        EXPECT_EQ(y, c.screen_y);
    }
}

}  // namespace
