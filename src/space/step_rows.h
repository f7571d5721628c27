// The inner loops of the transition step, shared by the portable code
// (step_rows.cpp) and the AVX2 code (step_rows_avx2.cpp): the dirty tiles
// of one band of rows of the next plane computed from the current plane.
// step.cpp decides which tiles need computing and calls one of them; start
// reading there.
#pragma once

#include <cstdint>

#include "rules/rule_table.h"
#include "space/torus.h"

// The completed rule table as one byte an entry (the states 0 to 8 fit),
// so that it takes a quarter of the cache; copied by the step from the
// int32 table, its only source. The padding, kept 0, lets a loop read a
// few bytes past the last entry.
constexpr int COMPACT_TABLE_SIZE = NUM_SITUATIONS + 8;

// The rows [first_row, end_row) of a band of tiles of the step: the
// current plane, read around the torus, and the next plane, both width x
// height cells, and the compact table. With streaming 1 the AVX2 loop
// writes the next plane past the caches (a plane too large for them is not
// read again soon), and the band ends with finish_streaming before anything
// reads it; the portable loop writes plainly either way.
struct step_band {
    const int32_t* current;
    int32_t* next;
    int32_t width;
    int32_t height;
    int32_t first_row;
    int32_t end_row;
    int32_t streaming;
    const uint8_t* rule_table;
};

// One row of the portable loop: the row y of the current plane, the rows
// above and below it on the torus (the same row when the space is one row
// high), the row y of the next plane, the row's width and the compact
// rule table.
struct step_row {
    const int32_t* above;
    const int32_t* row;
    const int32_t* below;
    int32_t* out;
    int32_t width;
    const uint8_t* rule_table;
};

// The next state of cell x of the row, its left and right neighbours taken
// with the column tests of the torus (column 0 and column width - 1). Used
// for the first and last column and by the scalar loops.
inline int32_t compute_edge_cell(const step_row* r, int32_t x) {
    int32_t left = r->row[wrap_before(x, r->width)];
    int32_t right = r->row[wrap_after(x, r->width)];
    return r->rule_table[situation_index(r->row[x], r->above[x], right, r->below[x], left)];
}

// The next state of a cell that is neither in the first nor in the last
// column, so that x - 1 and x + 1 are its neighbours in the row.
inline int32_t compute_inner_cell(const step_row* r, int32_t x) {
    return r->rule_table[situation_index(r->row[x], r->above[x], r->row[x + 1], r->below[x],
                                         r->row[x - 1])];
}

// Called by the step for each stretch of a band to be computed: the
// cells [x0, x1) of every row of the band. Both paths write the same
// states. Which cells changed the step finds out apart, once the band is
// done: reading back at once what was just stored would stall the
// processor.
void compute_band_span_portable(const step_band* band, int32_t x0, int32_t x1);
void compute_band_span_avx2(const step_band* band, int32_t x0, int32_t x1);

// The same for the tile columns columns[0 .. count), in rising order, of
// every row of the band (tile column tx covers the cells [tx *
// TILE_WIDTH, end_of_tile_column(tx, width)) of a row); neighbouring
// columns make one span.
void compute_band_tiles_portable(const step_band* band, const int32_t* columns, int32_t count);
void compute_band_tiles_avx2(const step_band* band, const int32_t* columns, int32_t count);

// The first k in [0, count) where a[k] and b[k] differ, or count when
// none does.
int32_t find_first_difference_portable(const int32_t* a, const int32_t* b, int32_t count);
int32_t find_first_difference_avx2(const int32_t* a, const int32_t* b, int32_t count);

// One past the last k in [0, count) where a[k] and b[k] differ, or 0 when
// none does.
int32_t find_last_difference_portable(const int32_t* a, const int32_t* b, int32_t count);
int32_t find_last_difference_avx2(const int32_t* a, const int32_t* b, int32_t count);

// Makes the states written with streaming 1 visible to every later read;
// called at the end of each band that streamed, before its changes are
// looked for.
void finish_streaming();

// 1 when the processor can run compute_band_tiles_avx2.
int has_avx2();
