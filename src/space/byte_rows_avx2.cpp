// The AVX2 loops over byte planes. The situations of sixteen cells at a
// time are read from the rows in place as base-9 numbers in 16-bit lanes
// (the largest, 59048, fits), as step_rows_avx2.cpp reads them from its
// packed rows; a block of indices goes through a small buffer, and the
// look-ups are plain byte loads from the compact table. The first and
// last columns, whose neighbours wrap, and stretches shorter than a chunk
// go one cell at a time. Compiled for AVX2 by its target attribute only;
// the dispatch calls it only where the processor has AVX2.
#include <cstddef>
#include <cstring>

#include "space/byte_rows.h"

#if defined(__x86_64__)

#include <immintrin.h>

namespace {

constexpr int32_t CHUNK = 16;   // cells a vector step takes
constexpr int32_t BLOCK = 128;  // cells whose indices are computed before their look-ups

#define BYTE_AVX2 __attribute__((target("avx2")))

BYTE_AVX2 inline __m128i load_bytes(const uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// The table indices of the sixteen cells from x of a row, x - 1 and x + 16
// inside the row, stored at indices: 81 (9 (9 c + t) + r) + (9 b + l),
// the first sum in bytes, the rest by multiply-and-add of byte pairs.
BYTE_AVX2 inline void index_chunk(const uint8_t* above, const uint8_t* row, const uint8_t* below, int32_t x,
                                  uint16_t* indices) {
    const __m128i nine_one = _mm_set1_epi16(0x0109);
    const __m128i eighty_one = _mm_set1_epi16(81);
    const __m128i cell = load_bytes(row + x);
    const __m128i high = _mm_add_epi8(_mm_add_epi8(_mm_slli_epi16(cell, 3), cell), load_bytes(above + x));
    const __m128i right = load_bytes(row + x + 1);
    const __m128i down = load_bytes(below + x);
    const __m128i left = load_bytes(row + x - 1);
    const __m128i upper0 = _mm_maddubs_epi16(_mm_unpacklo_epi8(high, right), nine_one);
    const __m128i upper1 = _mm_maddubs_epi16(_mm_unpackhi_epi8(high, right), nine_one);
    const __m128i lower0 = _mm_maddubs_epi16(_mm_unpacklo_epi8(down, left), nine_one);
    const __m128i lower1 = _mm_maddubs_epi16(_mm_unpackhi_epi8(down, left), nine_one);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(indices), _mm_add_epi16(_mm_mullo_epi16(upper0, eighty_one), lower0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(indices + 8),
                     _mm_add_epi16(_mm_mullo_epi16(upper1, eighty_one), lower1));
}

// The inner cells [a, b) of a row (1 <= a, b <= width - 1, b - a >= CHUNK):
// blocks of indices, then their look-ups; the last block and the last
// chunk of a block are moved back to take whole chunks (the cells taken
// twice get the same state twice).
BYTE_AVX2 void compute_inner(const uint8_t* above, const uint8_t* row, const uint8_t* below, const uint8_t* table,
                             int32_t a, int32_t b, uint8_t* out) {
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
        asm("" : "+m"(indices));  // read back as words, not lane by lane
        for (int32_t k = 0; k < n; ++k) out[x + k] = table[indices[k]];
    }
}

BYTE_AVX2 inline uint32_t find_differing_bytes(const uint8_t* a, const uint8_t* b) {
    const __m256i equal = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a)),
                                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b)));
    return ~static_cast<uint32_t>(_mm256_movemask_epi8(equal));
}

}  // namespace

BYTE_AVX2 void compute_byte_span_avx2(const byte_band* band, int32_t x0, int32_t x1) {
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

BYTE_AVX2 int32_t find_first_byte_difference_avx2(const uint8_t* a, const uint8_t* b, int32_t count) {
    int32_t k = 0;
    for (; k + 32 <= count; k += 32) {
        const uint32_t lanes = find_differing_bytes(a + k, b + k);
        if (lanes != 0) return k + __builtin_ctz(lanes);
    }
    while (k < count && a[k] == b[k]) ++k;
    return k;
}

BYTE_AVX2 int32_t find_last_byte_difference_avx2(const uint8_t* a, const uint8_t* b, int32_t count) {
    int32_t k = count;
    for (; k >= 32; k -= 32) {
        const uint32_t lanes = find_differing_bytes(a + k - 32, b + k - 32);
        if (lanes != 0) return k - __builtin_clz(lanes);
    }
    while (k > 0 && a[k - 1] == b[k - 1]) --k;
    return k;
}

BYTE_AVX2 void count_byte_states_avx2(const uint8_t* cells, int64_t count, int64_t counts[NUM_STATES]) {
    int64_t found[NUM_STATES] = {};
    __m256i states[NUM_STATES];
    for (int s = 0; s < NUM_STATES; ++s) states[s] = _mm256_set1_epi8(static_cast<char>(s));
    int64_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells + i));
        for (int s = 0; s < NUM_STATES; ++s) {
            found[s] += __builtin_popcount(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, states[s]))));
        }
    }
    for (int s = 0; s < NUM_STATES; ++s) counts[s] += found[s];
    count_byte_states_portable(cells + i, count - i, counts);
}

#else

void compute_byte_span_avx2(const byte_band* band, int32_t x0, int32_t x1) {
    compute_byte_span_portable(band, x0, x1);
}
int32_t find_first_byte_difference_avx2(const uint8_t* a, const uint8_t* b, int32_t count) {
    return find_first_byte_difference_portable(a, b, count);
}
int32_t find_last_byte_difference_avx2(const uint8_t* a, const uint8_t* b, int32_t count) {
    return find_last_byte_difference_portable(a, b, count);
}
void count_byte_states_avx2(const uint8_t* cells, int64_t count, int64_t counts[NUM_STATES]) {
    count_byte_states_portable(cells, count, counts);
}

#endif
