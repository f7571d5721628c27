// The portable loops over byte planes: the yardstick of the vector ones,
// and the loops of any processor without them. The page's build puts the
// same functions in wasm's SIMD in their place (web/wasm/byte_rows_simd.cpp).
#include "space/byte_rows.h"

#include <cstddef>

namespace {

// Row y of the band's current plane, y taken around the torus.
const uint8_t* byte_row_at(const byte_band* band, int32_t y) {
    const int32_t h = band->height;
    return band->current + static_cast<ptrdiff_t>(((y % h) + h) % h) * band->width;
}

}  // namespace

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

int64_t count_byte_differences_portable(const uint8_t* a, const uint8_t* b, int64_t count) {
    int64_t differ = 0;
    for (int64_t k = 0; k < count; ++k) differ += a[k] != b[k];
    return differ;
}

int64_t count_byte_changes_portable(const uint8_t* now, const uint8_t* before, int64_t count,
                                    int64_t net[NUM_STATES]) {
    int64_t changed = 0;
    int64_t i = 0;
    if (count >= 256) {
        // Four tallies in turn, each cell's state now counted up and its
        // state before counted down, without a branch; a byte that is no
        // state is counted past the states. For short runs (the vector
        // loops' last cells) clearing the tallies would cost more.
        int64_t tallies[4][256] = {};
        for (; i + 4 <= count; i += 4) {
            for (int k = 0; k < 4; ++k) {
                ++tallies[k][now[i + k]];
                --tallies[k][before[i + k]];
                changed += now[i + k] != before[i + k];
            }
        }
        for (int s = 0; s < NUM_STATES; ++s) net[s] += tallies[0][s] + tallies[1][s] + tallies[2][s] + tallies[3][s];
    }
    for (; i < count; ++i) {
        const uint8_t a = now[i];
        const uint8_t b = before[i];
        if (a == b) continue;
        ++changed;
        if (a < NUM_STATES) ++net[a];
        if (b < NUM_STATES) --net[b];
    }
    return changed;
}
