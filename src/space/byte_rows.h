// The inner loops of the step over planes of one byte a cell (a state 0 to
// 8): the cells of a band of rows of the next plane computed from the
// current plane, the first and last differing cell of two runs, and the
// counts of a run's states, of its differences from another and of what
// it changed from another; portable, AVX2 and AVX-512 (F and BW), chosen
// at run time by choose_step_path. A row of bytes is read in place.
// step.cpp decides which cells need computing and calls them; start
// reading at compute_byte_span.
#pragma once

#include <cstdint>

#include "rules/rule_table.h"

// The completed rule table as one byte an entry (the states 0 to 8 fit),
// so that it takes a quarter of the cache; copied by the step from the
// int32 table, its only source. Every loop takes a table index to 16 bits
// (the vector loops' lanes hold it so) and every entry past the
// situations is 0, so whatever bytes a plane holds (a caller may write
// into a plane while a step reads it), a step reads inside the table and
// writes states 0 to 8 only. The padding, kept 0 too, lets a loop read a
// few bytes past the last entry.
constexpr int32_t COMPACT_INDEX_MASK = 0xFFFF;
constexpr int COMPACT_TABLE_SIZE = COMPACT_INDEX_MASK + 1 + 8;

// The ways of computing a row, slowest first.
enum step_path { STEP_PATH_PORTABLE, STEP_PATH_AVX2, STEP_PATH_AVX512 };

// The fastest path this processor can run; compute_generation takes it.
step_path choose_step_path();

// 1 when the processor can run the loops of path.
int can_run_step_path(step_path path);

// The rows [first_row, end_row) of a band: the current plane, read around
// the torus, and the next plane, both width x height bytes, and the
// compact rule table (COMPACT_TABLE_SIZE bytes).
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
void compute_byte_span(const byte_band* band, int32_t x0, int32_t x1, step_path path);

// The first k in [0, count) where a[k] and b[k] differ, or count.
int32_t find_first_byte_difference(const uint8_t* a, const uint8_t* b, int32_t count, step_path path);

// One past the last k in [0, count) where a[k] and b[k] differ, or 0.
int32_t find_last_byte_difference(const uint8_t* a, const uint8_t* b, int32_t count, step_path path);

// Adds to counts[s] the cells of cells[0 .. count) in state s; bytes
// that are no state are counted nowhere, and touch nothing else.
void count_byte_states(const uint8_t* cells, int64_t count, int64_t counts[NUM_STATES], step_path path);

// The count of k in [0, count) where a[k] and b[k] differ.
int64_t count_byte_differences(const uint8_t* a, const uint8_t* b, int64_t count, step_path path);

// Adds to net[s] the cells of now[0 .. count) in state s less those of
// before[0 .. count) in state s, and returns the count of k where now[k]
// and before[k] differ: what a run of cells changed, in one pass over
// both. Bytes that are no state count in the return only.
int64_t count_byte_changes(const uint8_t* now, const uint8_t* before, int64_t count, int64_t net[NUM_STATES],
                           step_path path);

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
void count_byte_states_avx512(const uint8_t* cells, int64_t count, int64_t counts[NUM_STATES]);
int64_t count_byte_differences_portable(const uint8_t* a, const uint8_t* b, int64_t count);
int64_t count_byte_differences_avx2(const uint8_t* a, const uint8_t* b, int64_t count);
int64_t count_byte_differences_avx512(const uint8_t* a, const uint8_t* b, int64_t count);
int64_t count_byte_changes_portable(const uint8_t* now, const uint8_t* before, int64_t count,
                                    int64_t net[NUM_STATES]);
int64_t count_byte_changes_avx2(const uint8_t* now, const uint8_t* before, int64_t count, int64_t net[NUM_STATES]);
int64_t count_byte_changes_avx512(const uint8_t* now, const uint8_t* before, int64_t count,
                                  int64_t net[NUM_STATES]);

// The next state of cell x of a row of bytes (row), with the rows above
// and below it, taken with the column tests of the torus: the first and
// last columns, and short stretches.
inline uint8_t compute_byte_edge_cell(const uint8_t* above, const uint8_t* row, const uint8_t* below, int32_t width,
                                      const uint8_t* table, int32_t x) {
    const int32_t left = x == 0 ? width - 1 : x - 1;
    const int32_t right = x == width - 1 ? 0 : x + 1;
    return table[situation_index(row[x], above[x], row[right], below[x], row[left]) & COMPACT_INDEX_MASK];
}
