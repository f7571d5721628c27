// The inner loops of the transition step, shared by the portable code
// (step_rows.cpp) and the AVX2 code (step_rows_avx2.cpp): one row segment of
// the next plane computed from three rows of the current plane. step.cpp
// decides which segments need computing and calls one of them; start
// reading there.
#pragma once

#include <cstdint>

#include "rules/rule_table.h"

// The completed rule table as one byte an entry (the states 0 to 8 fit),
// so that it takes a quarter of the cache; derived by the step from the
// int32 table, its only source. The padding lets a loop read a few bytes
// past the last entry.
constexpr int COMPACT_TABLE_SIZE = NUM_SITUATIONS + 8;

// One row of the step: the row y of the current plane, the rows above and
// below it on the torus (the same row when the space is one row high), the
// row y of the next plane, the row's width and the compact rule table.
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
    int32_t left = r->row[x == 0 ? r->width - 1 : x - 1];
    int32_t right = r->row[x == r->width - 1 ? 0 : x + 1];
    return r->rule_table[situation_index(r->row[x], r->above[x], right, r->below[x], left)];
}

// The next state of a cell that is neither in the first nor in the last
// column, so that x - 1 and x + 1 are its neighbours in the row.
inline int32_t compute_inner_cell(const step_row* r, int32_t x) {
    return r->rule_table[situation_index(r->row[x], r->above[x], r->row[x + 1], r->below[x],
                                         r->row[x - 1])];
}

// Called by the step for each segment [x0, x1) of a row that needs
// computing (0 <= x0 < x1 <= width, at most TILE_WIDTH cells). Writes the
// next state of every cell of the segment into r->out; both write the same
// states. Which cells changed the step finds out later, apart: reading back
// right away what was just stored would stall the processor.
void compute_segment_portable(const step_row* r, int32_t x0, int32_t x1);
void compute_segment_avx2(const step_row* r, int32_t x0, int32_t x1);

// 1 when the processor can run compute_segment_avx2.
int has_avx2();
