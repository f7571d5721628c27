// The step's row loops for WebAssembly, in place of the portable loops of
// src/space/step_rows.cpp in the page's build (web/web.mk leaves that file
// out): the same functions, the same states, with the cell indices of four
// cells at a time computed in 128-bit SIMD (wasm's simd128, which every
// current browser runs). The table lookups stay one cell at a time, as in
// the AVX2 loop. Start reading at compute_band_span_portable.
#include <wasm_simd128.h>

#include <cstddef>

#include "space/step_rows.h"
#include "space/step_tiles.h"
#include "space/torus.h"

namespace {

// The situation indices of the four cells at x .. x + 3 of an inner
// stretch of the row: c * 6561 + t * 729 + r * 81 + b * 9 + l, as
// situation_index computes it, in Horner's form.
inline v128_t index_four(const int32_t* above, const int32_t* row, const int32_t* below, int32_t x) {
    const v128_t nine = wasm_i32x4_splat(9);
    v128_t c = wasm_v128_load(row + x);
    v128_t t = wasm_v128_load(above + x);
    v128_t r = wasm_v128_load(row + x + 1);
    v128_t b = wasm_v128_load(below + x);
    v128_t l = wasm_v128_load(row + x - 1);
    v128_t index = wasm_i32x4_add(wasm_i32x4_mul(c, nine), t);
    index = wasm_i32x4_add(wasm_i32x4_mul(index, nine), r);
    index = wasm_i32x4_add(wasm_i32x4_mul(index, nine), b);
    return wasm_i32x4_add(wasm_i32x4_mul(index, nine), l);
}

// Cells [x0, x1) of the row: the first and last columns with the torus's
// column tests, four inner cells at a time, the rest one at a time.
void compute_segment(const step_row* r, int32_t x0, int32_t x1) {
    int32_t x = x0;
    if (x == 0) {
        r->out[0] = compute_edge_cell(r, 0);
        x = 1;
    }
    int32_t inner_end = x1 < r->width - 1 ? x1 : r->width - 1;
    const uint8_t* table = r->rule_table;
    for (; x + 4 <= inner_end; x += 4) {
        v128_t index = index_four(r->above, r->row, r->below, x);
        r->out[x] = table[wasm_i32x4_extract_lane(index, 0)];
        r->out[x + 1] = table[wasm_i32x4_extract_lane(index, 1)];
        r->out[x + 2] = table[wasm_i32x4_extract_lane(index, 2)];
        r->out[x + 3] = table[wasm_i32x4_extract_lane(index, 3)];
    }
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

// A bit for each of the four lanes where a and b differ.
inline uint32_t differing_lanes(const int32_t* a, const int32_t* b) {
    return wasm_i32x4_bitmask(wasm_i32x4_ne(wasm_v128_load(a), wasm_v128_load(b)));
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
    for (; k + 4 <= count; k += 4) {
        uint32_t lanes = differing_lanes(a + k, b + k);
        if (lanes != 0) return k + __builtin_ctz(lanes);
    }
    while (k < count && a[k] == b[k]) ++k;
    return k;
}

int32_t find_last_difference_portable(const int32_t* a, const int32_t* b, int32_t count) {
    int32_t k = count;
    for (; k >= 4; k -= 4) {
        uint32_t lanes = differing_lanes(a + k - 4, b + k - 4);
        if (lanes != 0) return k - 4 + 32 - __builtin_clz(lanes);
    }
    while (k > 0 && a[k - 1] == b[k - 1]) --k;
    return k;
}
