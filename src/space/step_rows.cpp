// The portable inner loop of the step: every processor runs it, and it is
// the yardstick of the AVX2 loop.
#include "space/step_rows.h"

void compute_segment_portable(const step_row* r, int32_t x0, int32_t x1) {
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
