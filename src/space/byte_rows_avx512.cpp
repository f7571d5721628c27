// The AVX-512 loops over byte planes (F and BW): thirty-two cells a chunk,
// their bytes widened to 16-bit lanes in order and the index 81 (9 (9 c +
// t) + r) + (9 b + l) made with 16-bit multiplications; the look-ups and
// the edges as in byte_rows_avx2.cpp. The differences are found 64 cells
// at a time. Compiled by its target attribute only; the dispatch calls it
// only where the processor has AVX-512 F and BW. The tests compile it
// again on SIMDe, to run it on any processor (tests/simde/).
#include <cstddef>

#include "space/byte_rows.h"

#if defined(__x86_64__) || defined(KESSARIN_AVX512_ON_SIMDE)

#if defined(KESSARIN_AVX512_ON_SIMDE)  // the tests' build on portable intrinsics (tests/simde/)
#define BYTE_AVX512
#else
#include <immintrin.h>
#define BYTE_AVX512 __attribute__((target("avx2,avx512f,avx512bw")))
#endif

namespace {

constexpr int32_t CHUNK = 32;
constexpr int32_t BLOCK = 128;

BYTE_AVX512 inline __m512i load_widened(const uint8_t* at) {
    return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)));
}

// The table indices of the thirty-two cells from x of a row, x - 1 and
// x + 32 inside the row.
BYTE_AVX512 inline void index_chunk(const uint8_t* above, const uint8_t* row, const uint8_t* below, int32_t x,
                                    uint16_t* indices) {
    const __m512i nine = _mm512_set1_epi16(9);
    const __m512i eighty_one = _mm512_set1_epi16(81);
    const __m512i high = _mm512_add_epi16(_mm512_mullo_epi16(load_widened(row + x), nine), load_widened(above + x));
    const __m512i upper = _mm512_add_epi16(_mm512_mullo_epi16(high, nine), load_widened(row + x + 1));
    const __m512i lower = _mm512_add_epi16(_mm512_mullo_epi16(load_widened(below + x), nine), load_widened(row + x - 1));
    _mm512_storeu_si512(indices, _mm512_add_epi16(_mm512_mullo_epi16(upper, eighty_one), lower));
}

BYTE_AVX512 void compute_inner(const uint8_t* above, const uint8_t* row, const uint8_t* below, const uint8_t* table,
                               int32_t a, int32_t b, uint8_t* out) {
    alignas(64) uint16_t indices[BLOCK];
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
        asm("" : "+m"(indices));
        for (int32_t k = 0; k < n; ++k) out[x + k] = table[indices[k]];
    }
}

BYTE_AVX512 inline uint64_t find_differing_bytes(const uint8_t* a, const uint8_t* b) {
    return _mm512_cmpneq_epu8_mask(_mm512_loadu_si512(a), _mm512_loadu_si512(b));
}

}  // namespace

BYTE_AVX512 void compute_byte_span_avx512(const byte_band* band, int32_t x0, int32_t x1) {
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

BYTE_AVX512 int32_t find_first_byte_difference_avx512(const uint8_t* a, const uint8_t* b, int32_t count) {
    int32_t k = 0;
    for (; k + 64 <= count; k += 64) {
        const uint64_t lanes = find_differing_bytes(a + k, b + k);
        if (lanes != 0) return k + __builtin_ctzll(lanes);
    }
    while (k < count && a[k] == b[k]) ++k;
    return k;
}

BYTE_AVX512 int32_t find_last_byte_difference_avx512(const uint8_t* a, const uint8_t* b, int32_t count) {
    int32_t k = count;
    for (; k >= 64; k -= 64) {
        const uint64_t lanes = find_differing_bytes(a + k - 64, b + k - 64);
        if (lanes != 0) return k - __builtin_clzll(lanes);
    }
    while (k > 0 && a[k - 1] == b[k - 1]) --k;
    return k;
}

#else

void compute_byte_span_avx512(const byte_band* band, int32_t x0, int32_t x1) {
    compute_byte_span_portable(band, x0, x1);
}
int32_t find_first_byte_difference_avx512(const uint8_t* a, const uint8_t* b, int32_t count) {
    return find_first_byte_difference_portable(a, b, count);
}
int32_t find_last_byte_difference_avx512(const uint8_t* a, const uint8_t* b, int32_t count) {
    return find_last_byte_difference_portable(a, b, count);
}

#endif
