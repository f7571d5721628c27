// The portable inner loop of the step: every processor runs it, and it is
// the yardstick of the AVX2 loop.
#include <cstddef>

#include "space/step_tiles.h"
#include "space/step_rows.h"
#include "space/torus.h"

namespace {

// Cells [x0, x1) of the row.
void compute_segment(const step_row* r, int32_t x0, int32_t x1) {
    int32_t x = x0;
    if (x == 0) {
        r->out[0] = compute_edge_cell(r, 0);
        x = 1;
    }
    int32_t inner_end = x1 < r->width - 1 ? x1 : r->width - 1;
    for (; x < inner_end; ++x) r->out[x] = compute_inner_cell(r, x);
    if (x1 == r->width && x < x1) {  // the last column, unless it was column 0
        r->out[x1 - 1] = compute_edge_cell(r, x1 - 1);
    }
}

// Row y of the band, the top and bottom neighbours found by the row tests.
step_row make_step_row(const step_band* band, int32_t y) {
    int32_t width = band->width;
    int32_t height = band->height;
    ptrdiff_t row = static_cast<ptrdiff_t>(y) * width;
    ptrdiff_t above = static_cast<ptrdiff_t>(wrap_before(y, height)) * width;
    ptrdiff_t below = static_cast<ptrdiff_t>(wrap_after(y, height)) * width;
    return step_row{band->current + above, band->current + row, band->current + below, band->next + row,
                    width, band->rule_table};
}

}  // namespace

void compute_band_span_portable(const step_band* band, int32_t x0, int32_t x1) {
    for (int32_t y = band->first_row; y < band->end_row; ++y) {
        step_row r = make_step_row(band, y);
        compute_segment(&r, x0, x1);
    }
}

void compute_band_tiles_portable(const step_band* band, const int32_t* columns, int32_t count) {
    for (int32_t i = 0; i < count;) {
        int32_t j = i + 1;
        while (j < count && columns[j] == columns[j - 1] + 1) ++j;
        compute_band_span_portable(band, columns[i] * TILE_WIDTH, end_of_tile_column(columns[j - 1], band->width));
        i = j;
    }
}

int32_t find_first_difference_portable(const int32_t* a, const int32_t* b, int32_t count) {
    int32_t k = 0;
    while (k < count && a[k] == b[k]) ++k;
    return k;
}

int32_t find_last_difference_portable(const int32_t* a, const int32_t* b, int32_t count) {
    int32_t k = count;
    while (k > 0 && a[k - 1] == b[k - 1]) --k;
    return k;
}
