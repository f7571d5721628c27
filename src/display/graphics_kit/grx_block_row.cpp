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
    const int32_t size = row->size;
    for (int32_t i = 0; i < row->count; ++i) {
        if (!is_drawn(row, i)) continue;
        uint8_t color = row->lookup[row->values[i] & (GR_BLOCK_COLORS - 1)];
        uint8_t* pixels = row->pixels + static_cast<int64_t>(i) * size;
        if (size == 1) {
            *pixels = color;  // one row: no call of memset for a pixel
        } else {
            for (int32_t r = 0; r < row->rows; ++r) std::memset(pixels + r * row->stride, color, size);
        }
        if (*first < 0) *first = i;
        *last = i;
    }
}

namespace {

// The kernel for this processor, chosen once.
using block_kernel = void (*)(const grx_block_row*, int32_t*, int32_t*);
block_kernel choose_kernel() {
    static const block_kernel kernel = kit_has_avx512() ? draw_block_row_avx512
                                       : kit_has_avx2() ? draw_block_row_avx2
                                                        : draw_block_row_portable;
    return kernel;
}

// What every row of blocks of one drawing call shares: the screen, the
// colour indices, the blocks that lie wholly on the screen in their
// columns (only the one before and the one after them can show in part,
// the same one on a screen narrower than a block), and the rectangle
// drawn so far.
struct block_call {
    grx_screen* screen;
    block_kernel kernel;
    int64_t x, y;
    int32_t size;
    int32_t skipped;
    int64_t first_inside, last_inside;
    int64_t first_x, last_x, first_y, last_y;
    uint8_t lookup[GR_BLOCK_COLORS];
};

// Called at the start of GrDrawBlocks and GrDrawBlockSpans (size >= 1).
void start_call(block_call* call, int x, int y, int size, int32_t skipped, const GrColor* colors) {
    call->screen = get_kit_screen();
    call->kernel = choose_kernel();
    call->x = x;
    call->y = y;
    call->size = size;
    call->skipped = skipped;
    call->first_inside = divide_up(-static_cast<int64_t>(x), size);
    call->last_inside = divide_down(static_cast<int64_t>(call->screen->width) - size - x, size);
    call->first_x = INT64_MAX;
    call->last_x = -1;
    call->first_y = INT64_MAX;
    call->last_y = -1;
    for (int k = 0; k < GR_BLOCK_COLORS; ++k) call->lookup[k] = get_color_index(call->screen, colors[k]);
}

// Draws blocks begin to end - 1 of row of blocks line, whose values (and
// previous values, or null) start at line_values for block 0: the part of
// them that the screen shows.
void draw_stretch(block_call* call, int64_t line, int64_t begin, int64_t end, const uint8_t* line_values,
                  const uint8_t* line_previous) {
    grx_screen* screen = call->screen;
    const int64_t size = call->size;
    const int64_t line_y = call->y + line * size;
    if (line_y >= screen->height || line_y + size - 1 < 0 || begin >= end) return;
    const int64_t top = std::max<int64_t>(line_y, 0);
    const int64_t bottom = std::min<int64_t>(line_y + size - 1, screen->height - 1);
    grx_block_row row{nullptr, screen->width, static_cast<int32_t>(bottom - top + 1), call->size, 0, line_values,
                      line_previous, call->skipped, call->lookup};
    bool drew = false;
    const int64_t before = call->first_inside - 1, after = call->last_inside + 1;
    if (before >= begin && before < end)
        drew = draw_clipped_block(screen, &row, call->x + before * size, before, top, &call->first_x, &call->last_x);
    if (after != before && after >= begin && after < end)
        drew = draw_clipped_block(screen, &row, call->x + after * size, after, top, &call->first_x, &call->last_x) ||
               drew;
    const int64_t low = std::max(call->first_inside, begin), high = std::min(call->last_inside, end - 1);
    if (low <= high) {
        grx_block_row inside = row;
        inside.pixels = screen->pixels + top * screen->width + call->x + low * size;
        inside.count = static_cast<int32_t>(high - low + 1);
        inside.values = line_values + low;
        inside.previous = line_previous != nullptr ? line_previous + low : nullptr;
        int32_t first, last;
        call->kernel(&inside, &first, &last);
        if (first >= 0) {
            drew = true;
            call->first_x = std::min(call->first_x, call->x + (low + first) * size);
            call->last_x = std::max(call->last_x, call->x + (low + last) * size + size - 1);
        }
    }
    if (drew) {
        call->first_y = std::min(call->first_y, top);
        call->last_y = std::max(call->last_y, bottom);
    }
}

// Called at the end of a drawing call: counts it and widens the screen's
// changed rectangle by what it drew, if anything.
void finish_call(const block_call* call) {
    if (call->last_y < 0) return;
    // Calls on other screen rows may run at the same time (the step team's
    // drawing): the screen's records are shared.
    static std::mutex records;
    std::lock_guard<std::mutex> hold(records);
    ++call->screen->drawings;
    mark_changed(call->screen, static_cast<int32_t>(call->first_x), static_cast<int32_t>(call->first_y),
                 static_cast<int32_t>(call->last_x), static_cast<int32_t>(call->last_y));
}

}  // namespace

void GrDrawBlocks(int x, int y, int size, int count, int lines, const uint8_t* values, const uint8_t* previous,
                  int64_t stride, int32_t skipped, const GrColor* colors) {
    require_graphics_mode();
    if (size < 1 || count < 1 || lines < 1) return;
    block_call call;
    start_call(&call, x, y, size, skipped, colors);
    const int64_t height = call.screen->height;
    for (int64_t j = std::max<int64_t>(divide_up(-static_cast<int64_t>(y) - size + 1, size), 0); j < lines; ++j) {
        if (y + j * size >= height) break;
        draw_stretch(&call, j, 0, count, values + j * stride, previous != nullptr ? previous + j * stride : nullptr);
    }
    finish_call(&call);
}

void GrDrawBlockSpans(int x, int y, int size, const GrBlockSpan* spans, int span_count, const uint8_t* values,
                      const uint8_t* previous, int64_t stride, int32_t skipped, const GrColor* colors) {
    require_graphics_mode();
    if (size < 1 || span_count < 1) return;
    block_call call;
    start_call(&call, x, y, size, skipped, colors);
    const grx_screen* screen = call.screen;
    // A span wholly on the screen goes to the kernel straight away: the
    // many short spans of scattered change cost little more than their
    // blocks. Spans at the screen's edges take the general way.
    grx_block_row row{nullptr, screen->width, size, size, 0, nullptr, nullptr, skipped, call.lookup};
    for (int k = 0; k < span_count; ++k) {
        const GrBlockSpan& span = spans[k];
        const int64_t at = span.line * stride;
        const int64_t top = call.y + static_cast<int64_t>(span.line) * size;
        const int64_t end = static_cast<int64_t>(span.column) + span.count;
        if (span.count < 1 || top < 0 || top + size > screen->height || span.column < call.first_inside ||
            end - 1 > call.last_inside) {
            draw_stretch(&call, span.line, span.column, end, values + at, previous != nullptr ? previous + at : nullptr);
            continue;
        }
        const int64_t left = call.x + static_cast<int64_t>(span.column) * size;
        row.pixels = screen->pixels + top * screen->width + left;
        row.count = span.count;
        row.values = values + at + span.column;
        row.previous = previous != nullptr ? previous + at + span.column : nullptr;
        int32_t first, last;
        call.kernel(&row, &first, &last);
        if (first < 0) continue;
        call.first_x = std::min(call.first_x, left + static_cast<int64_t>(first) * size);
        call.last_x = std::max(call.last_x, left + static_cast<int64_t>(last) * size + size - 1);
        call.first_y = std::min(call.first_y, top);
        call.last_y = std::max(call.last_y, top + size - 1);
    }
    finish_call(&call);
}
