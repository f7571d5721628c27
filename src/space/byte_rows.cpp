// The portable loops over byte planes, the yardstick of the vector ones,
// and the choice among them.
#include "space/byte_rows.h"

#include <cstddef>

namespace {

// Row y of the band's current plane, y taken around the torus.
const uint8_t* byte_row_at(const byte_band* band, int32_t y) {
    const int32_t h = band->height;
    return band->current + static_cast<ptrdiff_t>(((y % h) + h) % h) * band->width;
}

}  // namespace

step_path choose_step_path() {
    static const step_path path = can_run_step_path(STEP_PATH_AVX512) ? STEP_PATH_AVX512
                                  : can_run_step_path(STEP_PATH_AVX2) ? STEP_PATH_AVX2
                                                                      : STEP_PATH_PORTABLE;
    return path;
}

int can_run_step_path(step_path path) {
#if defined(__x86_64__)
    if (path == STEP_PATH_AVX512) {
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") ? 1 : 0;
    }
    if (path == STEP_PATH_AVX2) return __builtin_cpu_supports("avx2") ? 1 : 0;
#endif
    return path == STEP_PATH_PORTABLE;
}

void compute_byte_span_portable(const byte_band* band, int32_t x0, int32_t x1) {
    const int32_t w = band->width;
    const uint8_t* table = band->rule_table;
    for (int32_t y = band->first_row; y < band->end_row; ++y) {
        const uint8_t* above = byte_row_at(band, y - 1);
        const uint8_t* row = byte_row_at(band, y);
        const uint8_t* below = byte_row_at(band, y + 1);
        uint8_t* out = band->next + static_cast<ptrdiff_t>(y) * w;
        int32_t x = x0;
        if (x == 0) out[x++] = compute_byte_edge_cell(above, row, below, w, table, 0);
        const int32_t inner_end = x1 < w - 1 ? x1 : w - 1;
        for (; x < inner_end; ++x) {
            out[x] = table[situation_index(row[x], above[x], row[x + 1], below[x], row[x - 1]) & COMPACT_INDEX_MASK];
        }
        if (x1 == w && x < x1) out[w - 1] = compute_byte_edge_cell(above, row, below, w, table, w - 1);
    }
}

int32_t find_first_byte_difference_portable(const uint8_t* a, const uint8_t* b, int32_t count) {
    int32_t k = 0;
    while (k < count && a[k] == b[k]) ++k;
    return k;
}

int32_t find_last_byte_difference_portable(const uint8_t* a, const uint8_t* b, int32_t count) {
    int32_t k = count;
    while (k > 0 && a[k - 1] == b[k - 1]) --k;
    return k;
}

void count_byte_states_portable(const uint8_t* cells, int64_t count, int64_t counts[NUM_STATES]) {
    // Four tallies in turn, so that runs of one state do not wait on one
    // counter. A tally for every byte: one that is no state (written by a
    // caller while a step ran) is counted past the states, never outside.
    int64_t tallies[4][256] = {};
    int64_t i = 0;
    for (; i + 4 <= count; i += 4) {
        ++tallies[0][cells[i]];
        ++tallies[1][cells[i + 1]];
        ++tallies[2][cells[i + 2]];
        ++tallies[3][cells[i + 3]];
    }
    for (; i < count; ++i) ++tallies[0][cells[i]];
    for (int s = 0; s < NUM_STATES; ++s) counts[s] += tallies[0][s] + tallies[1][s] + tallies[2][s] + tallies[3][s];
}

void compute_byte_span(const byte_band* band, int32_t x0, int32_t x1, step_path path) {
    if (path == STEP_PATH_AVX512) {
        compute_byte_span_avx512(band, x0, x1);
    } else if (path == STEP_PATH_AVX2) {
        compute_byte_span_avx2(band, x0, x1);
    } else {
        compute_byte_span_portable(band, x0, x1);
    }
}

int32_t find_first_byte_difference(const uint8_t* a, const uint8_t* b, int32_t count, step_path path) {
    if (path == STEP_PATH_AVX512) return find_first_byte_difference_avx512(a, b, count);
    if (path == STEP_PATH_AVX2) return find_first_byte_difference_avx2(a, b, count);
    return find_first_byte_difference_portable(a, b, count);
}

int32_t find_last_byte_difference(const uint8_t* a, const uint8_t* b, int32_t count, step_path path) {
    if (path == STEP_PATH_AVX512) return find_last_byte_difference_avx512(a, b, count);
    if (path == STEP_PATH_AVX2) return find_last_byte_difference_avx2(a, b, count);
    return find_last_byte_difference_portable(a, b, count);
}

void count_byte_states(const uint8_t* cells, int64_t count, int64_t counts[NUM_STATES], step_path path) {
    // The AVX-512 path counts with the AVX2 loop: the counting is bound by
    // memory long before either.
    if (path == STEP_PATH_PORTABLE) {
        count_byte_states_portable(cells, count, counts);
    } else {
        count_byte_states_avx2(cells, count, counts);
    }
}
