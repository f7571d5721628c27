// The byte loops of the step for WebAssembly, in place of
// src/space/byte_rows_portable.cpp in the page's build (web/web.mk leaves
// that file out): the same functions, the same states, in wasm's 128-bit SIMD
// (simd128, which every current browser runs). The situations of sixteen
// cells at a time are read from the rows in place as base-9 numbers in
// 16-bit lanes (the largest, 59048, fits), a block of them goes through a
// small buffer, and the look-ups are plain byte loads from the compact
// table, as in the AVX2 loop; the first and last columns, whose neighbours
// wrap, and stretches shorter than a chunk go one cell at a time. Under
// emscripten no x86 path can run, so the dispatch of byte_rows.cpp always
// lands here.
// Start reading at compute_byte_span_portable.
#include <wasm_simd128.h>

#include <cstddef>

#include "space/byte_rows.h"

namespace {

constexpr int32_t CHUNK = 16;   // cells a vector step takes
constexpr int32_t BLOCK = 128;  // cells whose indices are computed before their look-ups

inline v128_t load_bytes(const uint8_t* at) { return wasm_v128_load(at); }

// 9 a + b of bytes a and b in 0 .. 8 (at most 80: no lane overflows).
// 8 a is shifted in 16-bit lanes, where no byte of 8 or less spills into
// the next: a byte shift would be folded into a multiply, which wasm has
// only lane by lane.
inline v128_t times_nine_plus(v128_t a, v128_t b) {
    return wasm_i8x16_add(wasm_i8x16_add(wasm_i16x8_shl(a, 3), a), b);
}

// The table indices of the sixteen cells from x of a row, x - 1 and x + 16
// inside the row, stored at indices: 81 (9 (9 c + t) + r) + (9 b + l),
// as situation_index computes it; the two sums of nine in bytes, the rest
// in 16-bit lanes. Bytes that are no state give other indices than the
// portable loop's, but every one of them is 16 bits, inside the table,
// whose entries past the situations are 0.
inline void index_chunk(const uint8_t* above, const uint8_t* row, const uint8_t* below, int32_t x,
                        uint16_t* indices) {
    const v128_t nine = wasm_i8x16_splat(9);
    const v128_t eighty_one = wasm_i16x8_splat(81);
    const v128_t high = times_nine_plus(load_bytes(row + x), load_bytes(above + x));
    const v128_t low = times_nine_plus(load_bytes(below + x), load_bytes(row + x - 1));
    const v128_t right = load_bytes(row + x + 1);
    const v128_t upper0 = wasm_i16x8_add(wasm_u16x8_extmul_low_u8x16(high, nine), wasm_u16x8_extend_low_u8x16(right));
    const v128_t upper1 = wasm_i16x8_add(wasm_u16x8_extmul_high_u8x16(high, nine), wasm_u16x8_extend_high_u8x16(right));
    wasm_v128_store(indices, wasm_i16x8_add(wasm_i16x8_mul(upper0, eighty_one), wasm_u16x8_extend_low_u8x16(low)));
    wasm_v128_store(indices + 8, wasm_i16x8_add(wasm_i16x8_mul(upper1, eighty_one), wasm_u16x8_extend_high_u8x16(low)));
}

// The inner cells [a, b) of a row (1 <= a, b <= width - 1, b - a >= CHUNK):
// blocks of indices, then their look-ups; the last block and the last
// chunk of a block are moved back to take whole chunks (the cells taken
// twice get the same state twice).
void compute_inner(const uint8_t* above, const uint8_t* row, const uint8_t* below, const uint8_t* table, int32_t a,
                   int32_t b, uint8_t* out) {
    alignas(16) uint16_t indices[BLOCK];
    for (int32_t x = a; x < b; x += BLOCK) {
        int32_t n = b - x < BLOCK ? b - x : BLOCK;
        if (n < CHUNK) {
            x = b - CHUNK;
            n = CHUNK;
        }
        for (int32_t k = 0;; k += CHUNK) {
            if (k > n - CHUNK) k = n - CHUNK;
            index_chunk(above, row, below, x + k, indices + k);
            if (k == n - CHUNK) break;
        }
        for (int32_t k = 0; k < n; ++k) out[x + k] = table[indices[k]];
    }
}

// A bit for each of the sixteen bytes from a and b where they differ.
inline uint32_t differing_bytes(const uint8_t* a, const uint8_t* b) {
    return wasm_i8x16_bitmask(wasm_i8x16_ne(load_bytes(a), load_bytes(b)));
}

// Byte tallies hold at most 255: this many chunks of sixteen, then they
// are added to the wide counts.
constexpr int64_t CHUNKS_PER_TALLY = 255;

// The sum of the sixteen byte lanes of v.
inline int64_t sum_of_bytes(v128_t v) {
    const v128_t quads = wasm_u32x4_extadd_pairwise_u16x8(wasm_u16x8_extadd_pairwise_u8x16(v));
    return static_cast<int64_t>(wasm_u32x4_extract_lane(quads, 0)) + wasm_u32x4_extract_lane(quads, 1) +
           wasm_u32x4_extract_lane(quads, 2) + wasm_u32x4_extract_lane(quads, 3);
}

// Chunks that a tally of lanes moving by -1, 0 or 1 takes within a
// signed byte.
constexpr int64_t CHUNKS_PER_SIGNED_TALLY = 127;

// The sum of the sixteen signed bytes of v.
inline int64_t sum_of_signed_bytes(v128_t v) {
    const v128_t quads = wasm_i32x4_extadd_pairwise_i16x8(wasm_i16x8_extadd_pairwise_i8x16(v));
    return static_cast<int64_t>(wasm_i32x4_extract_lane(quads, 0)) + wasm_i32x4_extract_lane(quads, 1) +
           wasm_i32x4_extract_lane(quads, 2) + wasm_i32x4_extract_lane(quads, 3);
}

}  // namespace

void compute_byte_span_portable(const byte_band* band, int32_t x0, int32_t x1) {
    const int32_t w = band->width;
    const int32_t h = band->height;
    const uint8_t* table = band->rule_table;
    const int32_t a = x0 > 1 ? x0 : 1;
    const int32_t b = x1 < w - 1 ? x1 : w - 1;
    for (int32_t y = band->first_row; y < band->end_row; ++y) {
        const uint8_t* above = band->current + static_cast<ptrdiff_t>(y == 0 ? h - 1 : y - 1) * w;
        const uint8_t* row = band->current + static_cast<ptrdiff_t>(y) * w;
        const uint8_t* below = band->current + static_cast<ptrdiff_t>(y == h - 1 ? 0 : y + 1) * w;
        uint8_t* out = band->next + static_cast<ptrdiff_t>(y) * w;
        if (x0 == 0) out[0] = compute_byte_edge_cell(above, row, below, w, table, 0);
        if (b - a >= CHUNK) {
            compute_inner(above, row, below, table, a, b, out);
        } else {
            for (int32_t x = a; x < b; ++x) out[x] = compute_byte_edge_cell(above, row, below, w, table, x);
        }
        if (x1 == w && w > 1) out[w - 1] = compute_byte_edge_cell(above, row, below, w, table, w - 1);
    }
}

int32_t find_first_byte_difference_portable(const uint8_t* a, const uint8_t* b, int32_t count) {
    int32_t k = 0;
    for (; k + 16 <= count; k += 16) {
        const uint32_t lanes = differing_bytes(a + k, b + k);
        if (lanes != 0) return k + __builtin_ctz(lanes);
    }
    while (k < count && a[k] == b[k]) ++k;
    return k;
}

int32_t find_last_byte_difference_portable(const uint8_t* a, const uint8_t* b, int32_t count) {
    int32_t k = count;
    for (; k >= 16; k -= 16) {
        const uint32_t lanes = differing_bytes(a + k - 16, b + k - 16);
        if (lanes != 0) return k - 16 + 32 - __builtin_clz(lanes);
    }
    while (k > 0 && a[k - 1] == b[k - 1]) --k;
    return k;
}

void count_byte_states_portable(const uint8_t* cells, int64_t count, int64_t counts[NUM_STATES]) {
    // A byte tally of each state in every lane (a lane that equals the
    // state compares as -1, taken away); a byte that is no state (written
    // by a caller while a step ran) is in no tally.
    int64_t i = 0;
    while (i + 16 <= count) {
        v128_t tallies[NUM_STATES];
        for (int s = 0; s < NUM_STATES; ++s) tallies[s] = wasm_i8x16_splat(0);
        const int64_t chunks = (count - i) / 16 < CHUNKS_PER_TALLY ? (count - i) / 16 : CHUNKS_PER_TALLY;
        for (int64_t c = 0; c < chunks; ++c, i += 16) {
            const v128_t v = load_bytes(cells + i);
            for (int s = 0; s < NUM_STATES; ++s) {
                tallies[s] = wasm_i8x16_sub(tallies[s], wasm_i8x16_eq(v, wasm_i8x16_splat(static_cast<int8_t>(s))));
            }
        }
        for (int s = 0; s < NUM_STATES; ++s) counts[s] += sum_of_bytes(tallies[s]);
    }
    for (; i < count; ++i) {
        if (cells[i] < NUM_STATES) ++counts[cells[i]];
    }
}

int64_t count_byte_differences_portable(const uint8_t* a, const uint8_t* b, int64_t count) {
    int64_t differ = 0;
    int64_t k = 0;
    for (; k + 16 <= count; k += 16) differ += __builtin_popcount(differing_bytes(a + k, b + k));
    for (; k < count; ++k) differ += a[k] != b[k];
    return differ;
}

int64_t count_byte_changes_portable(const uint8_t* now, const uint8_t* before, int64_t count,
                                    int64_t net[NUM_STATES]) {
    // A byte tally of each state in every lane, its cells now counted up
    // and its cells before down (each lane moves by at most one a chunk);
    // a byte that is no state is in no tally.
    int64_t changed = count_byte_differences_portable(now, before, count);
    int64_t i = 0;
    while (i + 16 <= count) {
        v128_t tallies[NUM_STATES];
        for (int s = 0; s < NUM_STATES; ++s) tallies[s] = wasm_i8x16_splat(0);
        const int64_t chunks =
            (count - i) / 16 < CHUNKS_PER_SIGNED_TALLY ? (count - i) / 16 : CHUNKS_PER_SIGNED_TALLY;
        for (int64_t c = 0; c < chunks; ++c, i += 16) {
            const v128_t a = load_bytes(now + i);
            const v128_t b = load_bytes(before + i);
            for (int s = 0; s < NUM_STATES; ++s) {
                const v128_t state = wasm_i8x16_splat(static_cast<int8_t>(s));
                tallies[s] =
                    wasm_i8x16_add(tallies[s], wasm_i8x16_sub(wasm_i8x16_eq(b, state), wasm_i8x16_eq(a, state)));
            }
        }
        for (int s = 0; s < NUM_STATES; ++s) net[s] += sum_of_signed_bytes(tallies[s]);
    }
    for (; i < count; ++i) {
        if (now[i] == before[i]) continue;
        if (now[i] < NUM_STATES) ++net[now[i]];
        if (before[i] < NUM_STATES) --net[before[i]];
    }
    return changed;
}
