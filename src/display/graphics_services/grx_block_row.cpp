// Rows of square blocks on the kit's screen: one call draws what would be
// a filled box for every block of a row, clipped to the screen, leaving
// alone the blocks whose value is to be skipped or has not changed. The
// clipping is done once for the row; the blocks wholly on the screen in
// their columns go to a kernel, the AVX2 one where the processor has it.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "display/graphics_services/grx.h"
#include "display/graphics_services/grx_kit.h"

namespace {

// a / b rounded down and rounded up, for b > 0 and any sign of a.
int64_t divide_down(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t divide_up(int64_t a, int64_t b) { return -divide_down(-a, b); }

bool is_drawn(const grx_block_row* row, int64_t i) {
    int32_t value = row->values[i];
    return value != row->skipped && (row->previous == nullptr || value != row->previous[i]);
}

// Block i of a row whose columns reach past an edge of the screen: fills
// the part that the screen shows, if it is drawn; widens [*first, *last].
void draw_clipped_block(grx_screen* screen, const grx_block_row* row, int64_t left, int64_t i, int64_t top,
                        int64_t* first_x, int64_t* last_x) {
    if (!is_drawn(row, i)) return;
    int64_t x1 = std::max<int64_t>(left, 0);
    int64_t x2 = std::min<int64_t>(left + row->size - 1, screen->width - 1);
    if (x1 > x2) return;
    uint8_t color = row->lookup[row->values[i] & (GR_BLOCK_COLORS - 1)];
    for (int32_t r = 0; r < row->rows; ++r) {
        std::memset(screen->pixels + (top + r) * screen->width + x1, color, static_cast<size_t>(x2 - x1 + 1));
    }
    *first_x = std::min(*first_x, x1);
    *last_x = std::max(*last_x, x2);
}

}  // namespace

int kit_has_avx2() {
#if defined(__x86_64__)
    return __builtin_cpu_supports("avx2") ? 1 : 0;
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

void GrDrawBlockRow(int x, int y, int size, int count, const int32_t* values, const int32_t* previous,
                    int32_t skipped, const GrColor* colors) {
    require_graphics_mode();
    grx_screen* screen = get_kit_screen();
    if (size < 1 || count < 1) return;
    int64_t top = std::max<int64_t>(y, 0);
    int64_t bottom = std::min<int64_t>(static_cast<int64_t>(y) + size - 1, screen->height - 1);
    if (top > bottom) return;
    uint8_t lookup[GR_BLOCK_COLORS];
    for (int k = 0; k < GR_BLOCK_COLORS; ++k) lookup[k] = get_color_index(screen, colors[k]);
    grx_block_row row{nullptr, screen->width, static_cast<int32_t>(bottom - top + 1), size, count, values,
                      previous, skipped, lookup};
    // Blocks first_inside to last_inside lie wholly on the screen in their
    // columns; only the one before and the one after can show in part.
    int64_t first_inside = std::max<int64_t>(divide_up(-static_cast<int64_t>(x), size), 0);
    int64_t last_inside =
        std::min<int64_t>(divide_down(static_cast<int64_t>(screen->width) - size - x, size), count - 1);
    int64_t first_x = INT64_MAX, last_x = -1;  // the columns drawn
    if (first_inside <= last_inside) {
        row.pixels = screen->pixels + top * screen->width + x + first_inside * size;
        row.count = static_cast<int32_t>(last_inside - first_inside + 1);
        row.values = values + first_inside;
        row.previous = previous != nullptr ? previous + first_inside : nullptr;
        int32_t first, last;
        if (kit_has_avx2()) {
            draw_block_row_avx2(&row, &first, &last);
        } else {
            draw_block_row_portable(&row, &first, &last);
        }
        if (first >= 0) {
            first_x = x + (first_inside + first) * size;
            last_x = x + (first_inside + last) * size + size - 1;
        }
        row = grx_block_row{nullptr, screen->width, row.rows, size, count, values, previous, skipped, lookup};
    }
    int64_t before = first_inside - 1, after = last_inside + 1;  // the same block on a narrow screen
    if (before >= 0 && before < count) draw_clipped_block(screen, &row, x + before * size, before, top, &first_x, &last_x);
    if (after != before && after >= 0 && after < count)
        draw_clipped_block(screen, &row, x + after * size, after, top, &first_x, &last_x);
    if (last_x < 0) return;
    ++screen->drawings;
    mark_changed(screen, static_cast<int32_t>(first_x), static_cast<int32_t>(top), static_cast<int32_t>(last_x),
                 static_cast<int32_t>(bottom));
}
