// Rows of blocks (GrDrawBlocks) against one filled box a block: the same
// pixels and the same changed rectangle, with blocks of 1, 2, 3 and more
// pixels, at every edge of the screen, clipped in part or wholly, with and
// without previous values and a skipped value; stretches of many rows in one
// call (GrDrawBlockSpans) against a call a stretch; the AVX2 and AVX-512
// kernels against the portable one; and the display's full redraw against a
// box a cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "display/display.h"
#include "display/graphics_kit/grx.h"
#include "display/graphics_kit/grx_kit.h"

namespace {

// The cases below are written for these sizes: three-pixel blocks from x = 2, 21 of them, end at
// pixel 2 + 63 - 1 = 64, just past the last column, 63. With another WIDTH or HEIGHT many of them
// would no longer meet the edge they are named for.
constexpr int WIDTH = 64, HEIGHT = 40;

// x and y are the pixel of the first block's top left corner and may lie off the screen; size is
// the side of a block in pixels, count the blocks in one row.
struct row_case {
    const char* what;
    int x, y, size, count;
    bool with_previous;
    int32_t skipped;  // -1: none
    int lines = 1;    // rows of blocks, stride_of(c) values apart
};

// Values between the rows of blocks of a case: more than a row has, as in
// a plane of cells (cases of one long row take their count).
constexpr int STRIDE = 130;

// The value buffers hold lines * stride_of(c) bytes, so the case of 4096 blocks needs a stride of
// 4096: with 130 its single row would run past the end of them.
int stride_of(const row_case& c) { return std::max(c.count, STRIDE); }

// The screen's pixels and changed rectangle after a drawing.
struct drawn_screen {
    std::vector<uint8_t> pixels;
    // The corners count only while changed is set; take() leaves them 0 otherwise, so that two
    // screens without a change compare equal.
    int32_t changed, x1, y1, x2, y2;
    bool operator==(const drawn_screen&) const = default;
};

// Each test paints the striped screen, draws one way and takes the result, then paints again,
// draws the other way and compares. Painting before both drawings gives them the same starting
// pixels and an empty changed rectangle.
class block_row_test : public testing::Test {
  protected:
    void SetUp() override {
        // The driver has to be chosen before the mode is set, since GrSetMode is what opens the
        // screen with it.
        setenv("GRX20DRV", "memory", 1);
        GrSetMode(GR_MODE_GRAPHICS, WIDTH, HEIGHT);
        // Red rises by 16 a step, so no two entries ask for the same colour and a block drawn with
        // the wrong value shows. Entry 4, for example, is (64, 223, 308 % 256 = 52).
        for (int k = 0; k < GR_BLOCK_COLORS; ++k) colors[k] = GrAllocColor(k * 16, 255 - k * 8, (k * 77) % 256);
        background = GrAllocColor(1, 2, 3);
    }
    void TearDown() override { GrSetMode(GR_MODE_TEXT); }

    // A striped screen, so that a pixel left alone shows; nothing marked
    // as changed yet.
    void paint() {
        // The boxes go through the same library and mark their own area as changed, which is why
        // the flag is cleared after them and not before.
        for (int y = 0; y < HEIGHT; ++y) GrFilledBox(0, y, WIDTH - 1, y, y % 3 == 0 ? background : colors[y % 16]);
        get_kit_screen()->changed = 0;
    }

    drawn_screen take() const {
        const grx_screen* screen = get_kit_screen();
        // The pixels are copied, one byte each, because the next paint() draws over the same
        // screen memory.
        drawn_screen result{std::vector<uint8_t>(screen->pixels, screen->pixels + WIDTH * HEIGHT), screen->changed,
                            0, 0, 0, 0};
        // With nothing changed the screen's corners may be left from an earlier drawing; copying
        // them would make equal results differ.
        if (result.changed) {
            result.x1 = screen->changed_x1;
            result.y1 = screen->changed_y1;
            result.x2 = screen->changed_x2;
            result.y2 = screen->changed_y2;
        }
        return result;
    }

    // The rows drawn one filled box a block, as the cells were drawn before.
    void draw_as_boxes(const row_case& c, const std::vector<uint8_t>& values, const std::vector<uint8_t>& previous) {
        for (int j = 0; j < c.lines; ++j) {
            // Positions are worked out in 64 bits, as c.y + j * c.size can pass INT_MAX. Tops only
            // grow with j, so the first one beyond the range ends the loop, and a block that
            // starts within it has its bottom cut to INT_MAX.
            int64_t top = c.y + static_cast<int64_t>(j) * c.size;
            if (top > INT_MAX) break;
            int64_t bottom = std::min<int64_t>(top + c.size - 1, INT_MAX);
            for (int i = 0; i < c.count; ++i) {
                size_t at = static_cast<size_t>(j) * stride_of(c) + i;
                // The byte is widened to int before the comparison, so a skipped value of -1
                // matches no block. A block equal to its previous value is left out of the pixels
                // and of the changed rectangle alike.
                if (values[at] == c.skipped || (c.with_previous && values[at] == previous[at])) continue;
                int64_t left = c.x + static_cast<int64_t>(i) * c.size;
                // From x = INT_MAX - 40 with blocks of 1 << 20 pixels, block 0 is cut to 41 pixels
                // and block 1 already starts beyond the range, so the row ends there.
                if (left > INT_MAX) break;
                int64_t right = std::min<int64_t>(left + c.size - 1, INT_MAX);
                GrFilledBox(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                            static_cast<int>(bottom), colors[values[at] & 15]);
            }
        }
    }

    GrColor colors[GR_BLOCK_COLORS];
    GrColor background;
};

TEST_F(block_row_test, draws_what_a_box_a_block_draws_at_every_edge) {
    // The huge cases do reach the screen: from INT_MIN, block 2048 of 1 << 20 pixels starts at
    // INT_MIN + 2^31 = 0 and covers it. The same holds for row 2048 of the last case, whose row
    // 4096 would start at 2^31, one past INT_MAX.
    const std::vector<row_case> cases = {
        {"one-pixel blocks across the whole row", 0, 5, 1, WIDTH, true, -1},
        {"one-pixel blocks from left of the screen to right of it", -7, 0, 1, 90, true, -1},
        {"one-pixel blocks, the last row, skipping 0", 3, HEIGHT - 1, 1, 50, false, 0},
        {"two-pixel blocks cut in half at both edges", -1, 10, 2, 33, true, -1},
        {"two-pixel blocks, half of them below the screen", 0, HEIGHT - 1, 2, 32, true, 9},
        {"three-pixel blocks, two rows above the screen", -4, -2, 3, 25, true, -1},
        {"three-pixel blocks ending one pixel past the right edge", 2, 7, 3, 21, false, 9},
        {"five-pixel blocks, a count that is no multiple of sixteen", 1, 3, 5, 13, true, -1},
        {"seventeen one-pixel blocks: a chunk and one", 20, 20, 1, 17, true, 0},
        {"sixteen two-pixel blocks: one chunk", 16, 1, 2, 16, true, -1},
        {"one block wider than the screen", -10, 4, 100, 3, false, -1},
        {"blocks wholly left of the screen", -200, 4, 2, 50, false, -1},
        {"blocks wholly right of the screen", WIDTH, 4, 1, 50, false, -1},
        {"blocks wholly above the screen", 0, -3, 3, 20, false, -1},
        {"blocks wholly below the screen", 0, HEIGHT, 1, 20, false, -1},
        {"the far left of the int range", INT_MIN, 0, 1 << 20, 4096, false, -1},
        {"blocks that run to the far right of the int range", INT_MAX - 40, 0, 1 << 20, 8, false, -1},
        {"sixteen rows of one-pixel blocks, as a tile row", 5, 3, 1, 64, true, -1, 16},
        {"rows of two-pixel blocks from above the screen to below it", -3, -5, 2, 40, true, -1, 30},
        {"rows of three-pixel blocks off the bottom right corner", 40, 30, 3, 11, true, 9, 7},
        {"a plane of one-pixel blocks larger than the screen, skipping 0", -2, -2, 1, 120, false, 0, 50},
        {"rows of huge blocks from the top of the int range", 0, INT_MIN, 1 << 20, 3, false, -1, 4100},
    };
    // A fixed seed gives the same values on each run, so a failing round can be repeated.
    std::mt19937 random(14);
    for (const row_case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int round = 0; round < 4; ++round) {
            std::vector<uint8_t> values(static_cast<size_t>(c.lines) * stride_of(c)), previous(values.size());
            for (size_t i = 0; i < values.size(); ++i) {
                values[i] = static_cast<uint8_t>(random() % 10);  // 9 stands for the skipped one
                // About a third of the blocks copy their value on purpose and a few more agree by
                // chance, so rows mix kept and redrawn blocks.
                previous[i] = random() % 3 == 0 ? values[i] : static_cast<uint8_t>(random() % 9);
            }
            paint();
            GrDrawBlocks(c.x, c.y, c.size, c.count, c.lines, values.data(),
                         c.with_previous ? previous.data() : nullptr, stride_of(c), c.skipped, colors);
            drawn_screen rows = take();
            paint();
            draw_as_boxes(c, values, previous);
            EXPECT_EQ(rows, take()) << "round " << round;
        }
    }
}

// Stretches of many rows in one call against a call of GrDrawBlocks for
// each: the same pixels and the same changed rectangle, for stretches on the
// screen, across its edges and off it, of no blocks, in any order.
TEST_F(block_row_test, stretches_in_one_call_draw_what_a_call_a_stretch_draws) {
    // Columns and lines count blocks, not pixels, from the block whose corner is at (x, y).
    struct spans_case {
        const char* what;
        int x, y, size;
        std::vector<GrBlockSpan> spans;  // column, line, count
        bool with_previous;
        int32_t skipped;
    };
    const std::vector<spans_case> cases = {
        {"one-pixel stretches on the screen, rows out of order", 0, 0, 1,
         {{3, 5, 20}, {0, 2, 64}, {40, 5, 10}, {10, 0, 1}, {0, 39, 17}}, true, -1},
        {"two-pixel stretches across the left and the right edge", -3, 1, 2,
         {{0, 0, 10}, {25, 3, 10}, {1, 4, 33}, {31, 6, 2}, {30, 5, 4}}, true, -1},
        {"three-pixel stretches above, across and below the screen's rows", 2, -4, 3,
         {{0, 0, 5}, {0, 1, 20}, {4, 13, 3}, {0, 14, 9}, {2, 20, 4}}, true, 9},
        {"stretches of no blocks, and stretches wholly off the screen", 0, 0, 2,
         {{5, 3, 0}, {40, 2, 10}, {0, 25, 8}, {3, 4, 6}}, false, -1},
        {"one-pixel stretches skipping 0, without previous values", 5, 3, 1,
         {{0, 0, 59}, {7, 1, 40}, {50, 36, 20}, {0, 37, 3}}, false, 0},
    };
    std::mt19937 random(17);
    for (const spans_case& c : cases) {
        SCOPED_TRACE(c.what);
        int lines = 0;
        // The planes must reach the lowest line used, and the spans may come in any order, so the
        // highest line is searched for.
        for (const GrBlockSpan& span : c.spans) lines = std::max(lines, span.line + 1);
        for (int round = 0; round < 4; ++round) {
            std::vector<uint8_t> values(static_cast<size_t>(lines) * STRIDE), previous(values.size());
            for (size_t i = 0; i < values.size(); ++i) {
                values[i] = static_cast<uint8_t>(random() % 10);  // 9 stands for the skipped one
                previous[i] = random() % 3 == 0 ? values[i] : static_cast<uint8_t>(random() % 9);
            }
            const uint8_t* before = c.with_previous ? previous.data() : nullptr;
            paint();
            // This call takes the start of the whole planes and finds each stretch by its line and
            // column, unlike GrDrawBlocks below, which is handed the stretch's first value.
            GrDrawBlockSpans(c.x, c.y, c.size, c.spans.data(), static_cast<int>(c.spans.size()), values.data(), before,
                             STRIDE, c.skipped, colors);
            drawn_screen together = take();
            paint();
            for (const GrBlockSpan& span : c.spans) {
                // An empty stretch is left out here, so the call above must neither draw nor mark
                // anything for it.
                if (span.count < 1) continue;
                // The stretch {40, 5, 10}, for example, begins at value 5 * 130 + 40 = 690.
                const size_t at = static_cast<size_t>(span.line) * STRIDE + span.column;
                GrDrawBlocks(c.x + span.column * c.size, c.y + span.line * c.size, c.size, span.count, 1,
                             values.data() + at, before != nullptr ? before + at : nullptr, STRIDE, c.skipped, colors);
            }
            EXPECT_EQ(together, take()) << "round " << round;
        }
    }
}

TEST_F(block_row_test, the_vector_kernels_draw_what_the_portable_one_draws) {
    std::vector<std::pair<const char*, void (*)(const grx_block_row*, int32_t*, int32_t*)>> kernels;
    // A kernel is listed only where the processor has its instructions; calling it elsewhere would
    // end the test program with an illegal instruction.
    if (kit_has_avx2()) kernels.emplace_back("AVX2", draw_block_row_avx2);
    if (kit_has_avx512()) kernels.emplace_back("AVX-512", draw_block_row_avx512);
    if (kernels.empty()) GTEST_SKIP() << "no vector kernel runs on this processor";
    std::mt19937 random(15);
    constexpr int PIXEL_STRIDE = 600;  // more than the widest row: 130 blocks of 4 pixels
    for (const auto& [name, kernel] : kernels) {
        for (int size = 1; size <= 4; ++size) {
            // The counts lie on and beside multiples of 16, 32 and 64, where a vector loop hands
            // over to its remainder.
            for (int count : {1, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 99, 130}) {
                // Fewer rows than size stand for blocks cut by the top or bottom of the screen.
                for (int rows = 1; rows <= size; ++rows) {
                    std::vector<uint8_t> values(count), previous(count);
                    for (int i = 0; i < count; ++i) {
                        // 9 to 11 and 255: beyond the states
                        values[i] = random() % 13 == 0 ? 255 : static_cast<uint8_t>(random() % 12);
                        previous[i] = random() % 2 == 0 ? values[i] : static_cast<uint8_t>(random() % 9);
                    }
                    uint8_t lookup[GR_BLOCK_COLORS];
                    // The colours start at 100, above the 0 to 6 that the buffers are first filled
                    // with, so a drawn pixel cannot pass for an untouched one.
                    for (int k = 0; k < GR_BLOCK_COLORS; ++k) lookup[k] = static_cast<uint8_t>(100 + k);
                    std::vector<uint8_t> portable(PIXEL_STRIDE * 4), vector(PIXEL_STRIDE * 4);
                    for (size_t i = 0; i < portable.size(); ++i) portable[i] = vector[i] = static_cast<uint8_t>(i % 7);
                    // -1 skips no byte at all, 255 the byte 255.
                    for (int32_t skipped : {10, 255, -1})
                    for (bool with_previous : {false, true}) {
                        grx_block_row row{portable.data(), PIXEL_STRIDE, rows, size, count, values.data(),
                                          with_previous ? previous.data() : nullptr, skipped, lookup};
                        int32_t first_p, last_p = -1, first_v, last_v = -1;
                        draw_block_row_portable(&row, &first_p, &last_p);
                        // Only the target changes between the two calls; the values, the previous
                        // ones and the lookup are shared.
                        row.pixels = vector.data();
                        kernel(&row, &first_v, &last_v);
                        SCOPED_TRACE(std::string(name) + ", size " + std::to_string(size) + ", count " +
                                     std::to_string(count) + ", rows " + std::to_string(rows) + ", skipped " +
                                     std::to_string(skipped));
                        EXPECT_EQ(portable, vector);
                        EXPECT_EQ(first_p, first_v);
                        // A negative first means that no block was drawn, and then last is not
                        // compared.
                        if (first_p >= 0) {
                            EXPECT_EQ(last_p, last_v);
                        }
                    }
                }
            }
        }
    }
}

// The full redraw as rows against a box a non-empty cell, with the space
// against the screen's edges (it fills the screen) and centred.
TEST_F(block_row_test, full_redraw_equals_a_box_a_cell) {
    struct layout {
        int32_t pixel, width, height;
    };
    std::mt19937 random(16);
    // The first and third layouts fill 320 x 200 exactly, the second (318 x 198) leaves 2 pixels
    // each way, and the last (303 x 111) leaves 17 and 89.
    for (const layout& l : {layout{1, 320, 200}, layout{3, 106, 66}, layout{2, 160, 100}, layout{3, 101, 37}}) {
        SCOPED_TRACE("pixel " + std::to_string(l.pixel) + ", " + std::to_string(l.width) + " x " +
                     std::to_string(l.height));
        space_info info;
        set_default_space_info(&info);
        info.screen_width = 320;
        info.screen_height = 200;
        info.pixel_size = l.pixel;
        info.space_width = l.width;
        info.space_height = l.height;
        cell_space space = make_cell_space_size(l.width, l.height);
        info.space = &space;
        // The window replaces the fixture's 64 x 40 screen, so this test sizes its copies by the
        // screen's own width and height and does not use take().
        open_window(&info);
        set_color(&info);
        // The boxes below read only the first width * height cells. The second half holds random
        // states as well, so a redraw that took cells from there would not match.
        std::vector<cell_state> cells(2 * static_cast<size_t>(l.width) * l.height);
        for (cell_state& cell : cells) cell = random() % 2 == 0 ? 0 : static_cast<cell_state>(random() % 9);
        // Both drawings start from the same grey, so the comparison also covers the border and the
        // empty cells: what one way clears, the other must clear too.
        GrFilledBox(0, 0, GrMaxX(), GrMaxY(), GrAllocColor(9, 9, 9));
        display_all_cell(&info, cells.data());
        // Copied now, because the boxes are drawn on the same screen.
        const grx_screen* screen = get_kit_screen();
        std::vector<uint8_t> rows(screen->pixels, screen->pixels + screen->width * screen->height);
        GrFilledBox(0, 0, GrMaxX(), GrMaxY(), GrAllocColor(9, 9, 9));
        // Empty cells get no box in the loop below, so their pixels come from this call.
        clear_space(&info);
        for (int32_t y = 0; y < l.height; ++y)
            for (int32_t x = 0; x < l.width; ++x)
                if (cells[y * l.width + x] != 0) display_cell(&info, x, y, cells[y * l.width + x]);
        EXPECT_EQ(rows, std::vector<uint8_t>(screen->pixels, screen->pixels + screen->width * screen->height));
    }
}

}  // namespace
