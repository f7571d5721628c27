// Rows of square blocks on the kit's screen: one call draws what would be
// a filled box for every block of several rows, clipped to the screen,
// leaving alone the blocks whose value is to be skipped or has not
// changed. The columns are clipped once for all rows; the blocks wholly on
// the screen in their columns go to a kernel, the AVX-512 or the AVX2 one
// where the processor has it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "display/graphics_kit/grx.h"
#include "display/graphics_kit/grx_kit.h"

namespace {

// a / b rounded down and rounded up, for b > 0 and any sign of a.
int64_t divide_down(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t divide_up(int64_t a, int64_t b) { return -divide_down(-a, b); }

bool is_drawn(const grx_block_row* row, int64_t i) {
    int32_t value = row->values[i];
    return value != row->skipped && (row->previous == nullptr || value != row->previous[i]);
}

// Block i of a row whose columns reach past an edge of the screen: fills
// the part that the screen shows, if it is drawn; widens [*first_x,
// *last_x] and returns true when it drew.
bool draw_clipped_block(grx_screen* screen, const grx_block_row* row, int64_t left, int64_t i, int64_t top,
                        int64_t* first_x, int64_t* last_x) {
    if (!is_drawn(row, i)) return false;
    int64_t x1 = std::max<int64_t>(left, 0);
    int64_t x2 = std::min<int64_t>(left + row->size - 1, screen->width - 1);
    if (x1 > x2) return false;
    uint8_t color = row->lookup[row->values[i] & (GR_BLOCK_COLORS - 1)];
    for (int32_t r = 0; r < row->rows; ++r) {
        std::memset(screen->pixels + (top + r) * screen->width + x1, color, static_cast<size_t>(x2 - x1 + 1));
    }
    *first_x = std::min(*first_x, x1);
    *last_x = std::max(*last_x, x2);
    return true;
}

}  // namespace

int kit_has_avx2() {
#if defined(__x86_64__)
    return __builtin_cpu_supports("avx2") ? 1 : 0;
#else
    return 0;
#endif
}

int kit_has_avx512() {
#if defined(__x86_64__)
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vl")
               ? 1
               : 0;
#else
    return 0;
#endif
}

void draw_block_row_portable(const grx_block_row* row, int32_t* first, int32_t* last) {
    *first = -1;
    for (int32_t i = 0; i < row->count; ++i) {
        if (!is_drawn(row, i)) continue;
        uint8_t color = row->lookup[row->values[i] & (GR_BLOCK_COLORS - 1)];
        uint8_t* pixels = row->pixels + static_cast<int64_t>(i) * row->size;
        for (int32_t r = 0; r < row->rows; ++r) std::memset(pixels + r * row->stride, color, row->size);
        if (*first < 0) *first = i;
        *last = i;
    }
}

void GrDrawBlocks(int x, int y, int size, int count, int lines, const uint8_t* values, const uint8_t* previous,
                  int64_t stride, int32_t skipped, const GrColor* colors) {
    require_graphics_mode();
    grx_screen* screen = get_kit_screen();
    if (size < 1 || count < 1 || lines < 1) return;
    uint8_t lookup[GR_BLOCK_COLORS];
    for (int k = 0; k < GR_BLOCK_COLORS; ++k) lookup[k] = get_color_index(screen, colors[k]);
    auto kernel = kit_has_avx512() ? draw_block_row_avx512
                  : kit_has_avx2() ? draw_block_row_avx2
                                   : draw_block_row_portable;
    // Blocks first_inside to last_inside lie wholly on the screen in their
    // columns; only the one before and the one after can show in part (the
    // same one on a screen narrower than a block).
    int64_t first_inside = std::max<int64_t>(divide_up(-static_cast<int64_t>(x), size), 0);
    int64_t last_inside =
        std::min<int64_t>(divide_down(static_cast<int64_t>(screen->width) - size - x, size), count - 1);
    int64_t before = first_inside - 1, after = last_inside + 1;
    int64_t first_x = INT64_MAX, last_x = -1, first_y = INT64_MAX, last_y = -1;  // what was drawn
    for (int64_t j = std::max<int64_t>(divide_up(-static_cast<int64_t>(y) - size + 1, size), 0); j < lines; ++j) {
        int64_t line_y = y + j * size;
        if (line_y >= screen->height) break;
        int64_t top = std::max<int64_t>(line_y, 0);
        int64_t bottom = std::min<int64_t>(line_y + size - 1, screen->height - 1);
        const uint8_t* line_values = values + j * stride;
        const uint8_t* line_previous = previous != nullptr ? previous + j * stride : nullptr;
        grx_block_row row{nullptr, screen->width, static_cast<int32_t>(bottom - top + 1), size, count, line_values,
                          line_previous, skipped, lookup};
        bool drew = false;
        if (before >= 0 && before < count)
            drew = draw_clipped_block(screen, &row, x + before * size, before, top, &first_x, &last_x);
        if (after != before && after >= 0 && after < count)
            drew = draw_clipped_block(screen, &row, x + after * size, after, top, &first_x, &last_x) || drew;
        if (first_inside <= last_inside) {
            grx_block_row inside = row;
            inside.pixels = screen->pixels + top * screen->width + x + first_inside * size;
            inside.count = static_cast<int32_t>(last_inside - first_inside + 1);
            inside.values = line_values + first_inside;
            inside.previous = line_previous != nullptr ? line_previous + first_inside : nullptr;
            int32_t first, last;
            kernel(&inside, &first, &last);
            if (first >= 0) {
                drew = true;
                first_x = std::min(first_x, x + (first_inside + first) * size);
                last_x = std::max(last_x, x + (first_inside + last) * size + size - 1);
            }
        }
        if (drew) {
            first_y = std::min(first_y, top);
            last_y = bottom;
        }
    }
    if (last_y < 0) return;
    // Calls on other screen rows may run at the same time (the step team's
    // drawing): the screen's records are shared.
    static std::mutex records;
    std::lock_guard<std::mutex> hold(records);
    ++screen->drawings;
    mark_changed(screen, static_cast<int32_t>(first_x), static_cast<int32_t>(first_y), static_cast<int32_t>(last_x),
                 static_cast<int32_t>(last_y));
}
