// The portable inner loop of the step: every processor runs it, and it is
// the yardstick of the AVX2 loop.
#include "space/step_history.h"
#include "space/step_rows.h"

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

}  // namespace

void compute_row_tiles_portable(const step_row* r, const int32_t* columns, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        int32_t x0 = columns[i] * TILE_WIDTH;
        int32_t x1 = x0 + TILE_WIDTH < r->width ? x0 + TILE_WIDTH : r->width;
        compute_segment(r, x0, x1);
    }
}

int32_t differs_portable(const int32_t* a, const int32_t* b, int32_t count) {
    int32_t difference = 0;
    for (int32_t k = 0; k < count; ++k) difference |= a[k] ^ b[k];
    return difference;
}
