// The inner loops of the step over planes of one byte a cell (a state 0 to
// 8): the cells of a band of rows of the next plane computed from the
// current plane, the first and last differing cell of two runs, and the
// count of every state of a run; portable, AVX2 and AVX-512 (F and BW),
// chosen at run time by choose_byte_path. The same work as step_rows.h
// does on four-byte cells, without the packing: a row of bytes is read in
// place. Start reading at compute_byte_span.
#pragma once

#include <cstdint>

#include "rules/rule_table.h"

// The loops, slowest first.
enum byte_path { BYTE_PATH_PORTABLE, BYTE_PATH_AVX2, BYTE_PATH_AVX512 };

// The fastest loop this processor can run.
byte_path choose_byte_path();

// 1 when the processor can run the loops of path.
int can_run_byte_path(byte_path path);

// The rows [first_row, end_row) of a band: the current plane, read around
// the torus, and the next plane, both width x height bytes, and the
// compact rule table (step_rows.h: one byte an entry, with padding that a
// loop may read).
struct byte_band {
    const uint8_t* current;
    uint8_t* next;
    int32_t width;
    int32_t height;
    int32_t first_row;
    int32_t end_row;
    const uint8_t* rule_table;
};

// Computes the cells [x0, x1) of every row of the band into the next
// plane (0 <= x0 < x1 <= width); every path writes the same states and
// nothing else.
void compute_byte_span(const byte_band* band, int32_t x0, int32_t x1, byte_path path);

// The first k in [0, count) where a[k] and b[k] differ, or count.
int32_t find_first_byte_difference(const uint8_t* a, const uint8_t* b, int32_t count, byte_path path);

// One past the last k in [0, count) where a[k] and b[k] differ, or 0.
int32_t find_last_byte_difference(const uint8_t* a, const uint8_t* b, int32_t count, byte_path path);

// Adds to counts[s] the cells of cells[0 .. count) in state s (states
// 0 to 8 only).
void count_byte_states(const uint8_t* cells, int64_t count, int64_t counts[NUM_STATES], byte_path path);

// The loops of each path, for the dispatch above (byte_rows*.cpp).
void compute_byte_span_portable(const byte_band* band, int32_t x0, int32_t x1);
void compute_byte_span_avx2(const byte_band* band, int32_t x0, int32_t x1);
void compute_byte_span_avx512(const byte_band* band, int32_t x0, int32_t x1);
int32_t find_first_byte_difference_portable(const uint8_t* a, const uint8_t* b, int32_t count);
int32_t find_first_byte_difference_avx2(const uint8_t* a, const uint8_t* b, int32_t count);
int32_t find_first_byte_difference_avx512(const uint8_t* a, const uint8_t* b, int32_t count);
int32_t find_last_byte_difference_portable(const uint8_t* a, const uint8_t* b, int32_t count);
int32_t find_last_byte_difference_avx2(const uint8_t* a, const uint8_t* b, int32_t count);
int32_t find_last_byte_difference_avx512(const uint8_t* a, const uint8_t* b, int32_t count);
void count_byte_states_portable(const uint8_t* cells, int64_t count, int64_t counts[NUM_STATES]);
void count_byte_states_avx2(const uint8_t* cells, int64_t count, int64_t counts[NUM_STATES]);

// The next state of cell x of a row of bytes (row), with the rows above
// and below it, taken with the column tests of the torus: the first and
// last columns, and short stretches.
inline uint8_t compute_byte_edge_cell(const uint8_t* above, const uint8_t* row, const uint8_t* below, int32_t width,
                                      const uint8_t* table, int32_t x) {
    const int32_t left = x == 0 ? width - 1 : x - 1;
    const int32_t right = x == width - 1 ? 0 : x + 1;
    return table[situation_index(row[x], above[x], row[right], below[x], row[left])];
}
