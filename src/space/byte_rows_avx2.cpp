// The AVX2 loops over byte planes. A wide chunk is the 32 cells of one
// 256-bit vector of bytes, a narrow one the 16 of a 128-bit vector; their
// situations are read from the rows in place as base-9 numbers in 16-bit
// lanes (the largest, 59048, fits), 81 (9 (9 c + t) + r) + (9 b + l), the
// first sum in bytes and the rest by multiply-and-add of byte pairs. The
// look-ups, two loads a cell, insert the table bytes into vectors, and
// the indices of the next chunks are made before the look-ups of these
// (see compute_wide). The first and last columns, whose neighbours wrap,
// and stretches shorter than a narrow chunk go one cell at a time.
// Compiled for AVX2 by its target attribute only; the dispatch calls it
// only where the processor has AVX2.
#include <cstddef>
#include <utility>

#include "space/byte_rows.h"

#if defined(__x86_64__)

#include <immintrin.h>

namespace {

constexpr int32_t WIDE = 32;    // cells of a wide chunk
constexpr int32_t NARROW = 16;  // cells of a narrow chunk
constexpr int32_t GROUP = 4;    // wide chunks whose indices are made ahead of their look-ups

#define BYTE_AVX2 __attribute__((target("avx2")))

// The three rows a row of the next plane is computed from.
struct three_rows {
    const uint8_t* above;
    const uint8_t* row;
    const uint8_t* below;
};

BYTE_AVX2 inline __m128i load_bytes(const uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

BYTE_AVX2 inline __m256i load_wide(const uint8_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// The table indices of the 32 cells from x of a row (x - 1 and x + 32
// inside the row) in 16-bit lanes, in the order that unpacking the
// 128-bit lanes of bytes gives: cell 16 j + i at indices[8 j + i] and
// cell 16 j + 8 + i at indices[16 + 8 j + i] (j < 2, i < 8). A byte that
// is no state gives some index below 65536 (the lanes wrap), so that any
// plane reads inside the table.
BYTE_AVX2 inline void index_wide_chunk(const three_rows& r, int32_t x, uint16_t* indices) {
    const __m256i nine_one = _mm256_set1_epi16(0x0109);
    const __m256i eighty_one = _mm256_set1_epi16(81);
    const __m256i cell = load_wide(r.row + x);
    const __m256i high = _mm256_add_epi8(_mm256_add_epi8(_mm256_slli_epi16(cell, 3), cell), load_wide(r.above + x));
    const __m256i right = load_wide(r.row + x + 1);
    const __m256i down = load_wide(r.below + x);
    const __m256i left = load_wide(r.row + x - 1);
    const __m256i upper0 = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(high, right), nine_one);
    const __m256i upper1 = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(high, right), nine_one);
    const __m256i lower0 = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(down, left), nine_one);
    const __m256i lower1 = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(down, left), nine_one);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(indices),
                        _mm256_add_epi16(_mm256_mullo_epi16(upper0, eighty_one), lower0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(indices + 16),
                        _mm256_add_epi16(_mm256_mullo_epi16(upper1, eighty_one), lower1));
}

// The table indices of the sixteen cells from x of a row (x - 1 and x +
// 16 inside the row), in order.
BYTE_AVX2 inline void index_narrow_chunk(const three_rows& r, int32_t x, uint16_t* indices) {
    const __m128i nine_one = _mm_set1_epi16(0x0109);
    const __m128i eighty_one = _mm_set1_epi16(81);
    const __m128i cell = load_bytes(r.row + x);
    const __m128i high = _mm_add_epi8(_mm_add_epi8(_mm_slli_epi16(cell, 3), cell), load_bytes(r.above + x));
    const __m128i right = load_bytes(r.row + x + 1);
    const __m128i down = load_bytes(r.below + x);
    const __m128i left = load_bytes(r.row + x - 1);
    const __m128i upper0 = _mm_maddubs_epi16(_mm_unpacklo_epi8(high, right), nine_one);
    const __m128i upper1 = _mm_maddubs_epi16(_mm_unpackhi_epi8(high, right), nine_one);
    const __m128i lower0 = _mm_maddubs_epi16(_mm_unpacklo_epi8(down, left), nine_one);
    const __m128i lower1 = _mm_maddubs_epi16(_mm_unpackhi_epi8(down, left), nine_one);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(indices), _mm_add_epi16(_mm_mullo_epi16(upper0, eighty_one), lower0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(indices + 8),
                     _mm_add_epi16(_mm_mullo_epi16(upper1, eighty_one), lower1));
}

// The next states of the sixteen cells in order whose indices are
// first[0 .. 8) and then second[0 .. 8), into out (two such vectors side
// by side, so that no insert waits on the one before it): each table byte
// loaded into its lane.
template <int... LANE>
BYTE_AVX2 inline void look_up_two_sixteens(const uint8_t* table, const uint16_t* first0, const uint16_t* second0,
                                           const uint16_t* first1, const uint16_t* second1, uint8_t* out0,
                                           uint8_t* out1, std::integer_sequence<int, LANE...>) {
    __m128i s0 = _mm_cvtsi32_si128(table[first0[0]]);
    __m128i s1 = _mm_cvtsi32_si128(table[first1[0]]);
    ((s0 = _mm_insert_epi8(s0, table[LANE < 8 ? first0[LANE] : second0[LANE - 8]], LANE),
      s1 = _mm_insert_epi8(s1, table[LANE < 8 ? first1[LANE] : second1[LANE - 8]], LANE)),
     ...);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out0), s0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out1), s1);
}

BYTE_AVX2 inline void look_up_two_sixteens(const uint8_t* table, const uint16_t* first0, const uint16_t* second0,
                                           const uint16_t* first1, const uint16_t* second1, uint8_t* out0,
                                           uint8_t* out1) {
    look_up_two_sixteens(table, first0, second0, first1, second1, out0, out1,
                         std::integer_sequence<int, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15>{});
}

// Where the wide chunk from x of the inner cells [a, b) lies: moved back
// to end at b when it would pass it (the cells taken twice get the same
// state twice).
inline int32_t place_wide_chunk(int32_t x, int32_t b) {
    return x < b - WIDE ? x : b - WIDE;
}

// The indices of the group of wide chunks from x (those that start
// before b) into indices, GROUP * WIDE of them.
BYTE_AVX2 inline void index_wide_group(const three_rows& r, int32_t x, int32_t b, uint16_t* indices) {
    for (int32_t g = 0; g < GROUP && x + g * WIDE < b; ++g) {
        index_wide_chunk(r, place_wide_chunk(x + g * WIDE, b), indices + g * WIDE);
    }
}

// The inner cells [a, b) of a row (1 <= a, b <= width - 1, b - a >= WIDE)
// in groups of wide chunks. The indices of the next group are stored
// before the look-ups of this one read theirs, so that a look-up never
// waits for a store just made, and the index buffers alternate.
BYTE_AVX2 void compute_wide(const three_rows& r, const uint8_t* table, int32_t a, int32_t b, uint8_t* out) {
    alignas(32) uint16_t indices[2][GROUP * WIDE];
    index_wide_group(r, a, b, indices[0]);
    int32_t p = 0;
    for (int32_t x = a; x < b; x += GROUP * WIDE, p ^= 1) {
        if (x + GROUP * WIDE < b) index_wide_group(r, x + GROUP * WIDE, b, indices[p ^ 1]);
        asm("" : "+m"(indices));  // read back as words, not lane by lane
        for (int32_t g = 0; g < GROUP && x + g * WIDE < b; ++g) {
            const uint16_t* at = indices[p] + g * WIDE;
            uint8_t* chunk = out + place_wide_chunk(x + g * WIDE, b);
            look_up_two_sixteens(table, at, at + 16, at + 8, at + 24, chunk, chunk + 16);
        }
    }
}

// The inner cells [a, b) of a row (NARROW <= b - a < WIDE) in two narrow
// chunks, the second moved back to end at b.
BYTE_AVX2 void compute_narrow(const three_rows& r, const uint8_t* table, int32_t a, int32_t b, uint8_t* out) {
    alignas(32) uint16_t indices[2][NARROW];
    index_narrow_chunk(r, a, indices[0]);
    index_narrow_chunk(r, b - NARROW, indices[1]);
    asm("" : "+m"(indices));
    look_up_two_sixteens(table, indices[0], indices[0] + 8, indices[1], indices[1] + 8, out + a, out + b - NARROW);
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
        const three_rows r{band->current + static_cast<ptrdiff_t>(y == 0 ? h - 1 : y - 1) * w,
                           band->current + static_cast<ptrdiff_t>(y) * w,
                           band->current + static_cast<ptrdiff_t>(y == h - 1 ? 0 : y + 1) * w};
        uint8_t* out = band->next + static_cast<ptrdiff_t>(y) * w;
        if (x0 == 0) out[0] = compute_byte_edge_cell(r.above, r.row, r.below, w, table, 0);
        if (b - a >= WIDE) {
            compute_wide(r, table, a, b, out);
        } else if (b - a >= NARROW) {
            compute_narrow(r, table, a, b, out);
        } else {
            for (int32_t x = a; x < b; ++x) out[x] = compute_byte_edge_cell(r.above, r.row, r.below, w, table, x);
        }
        if (x1 == w && w > 1) out[w - 1] = compute_byte_edge_cell(r.above, r.row, r.below, w, table, w - 1);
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

BYTE_AVX2 int64_t count_byte_differences_avx2(const uint8_t* a, const uint8_t* b, int64_t count) {
    int64_t same = 0;
    int64_t k = 0;
    for (; k + 32 <= count; k += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + k));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + k));
        same += __builtin_popcount(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, y))));
    }
    return k - same + count_byte_differences_portable(a + k, b + k, count - k);
}

// The sum of the 32 bytes of v, each read as a signed byte.
BYTE_AVX2 inline int64_t sum_signed_bytes(__m256i v) {
    // Biased to unsigned (x + 128), summed eight at a time, the bias taken off.
    const __m256i sums = _mm256_sad_epu8(_mm256_xor_si256(v, _mm256_set1_epi8(-128)), _mm256_setzero_si256());
    const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    return _mm_cvtsi128_si64(half) + _mm_extract_epi64(half, 1) - 128 * 32;
}

BYTE_AVX2 int64_t count_byte_changes_avx2(const uint8_t* now, const uint8_t* before, int64_t count,
                                          int64_t net[NUM_STATES]) {
    // Each lane of a state's tally gains 1, 0 or -1 a vector ([now is s]
    // - [before is s]), and so stays within a signed byte for
    // MOST_VECTORS vectors; then the tallies are summed and begun again.
    constexpr int64_t MOST_VECTORS = 127;
    int64_t changed = 0;
    int64_t i = 0;
    while (count - i >= 32) {
        const int64_t vectors = (count - i) / 32 < MOST_VECTORS ? (count - i) / 32 : MOST_VECTORS;
        __m256i tallies[NUM_STATES];
        for (__m256i& tally : tallies) tally = _mm256_setzero_si256();
        __m256i same = _mm256_setzero_si256();
        for (int64_t end = i + 32 * vectors; i < end; i += 32) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(now + i));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(before + i));
            same = _mm256_sub_epi8(same, _mm256_cmpeq_epi8(a, b));
            for (int s = 0; s < NUM_STATES; ++s) {
                const __m256i state = _mm256_set1_epi8(static_cast<char>(s));
                tallies[s] = _mm256_add_epi8(tallies[s],
                                             _mm256_sub_epi8(_mm256_cmpeq_epi8(b, state), _mm256_cmpeq_epi8(a, state)));
            }
        }
        for (int s = 0; s < NUM_STATES; ++s) net[s] += sum_signed_bytes(tallies[s]);
        // same counts up to MOST_VECTORS a lane, within a signed byte too.
        changed += 32 * vectors - sum_signed_bytes(same);
    }
    return changed + count_byte_changes_portable(now + i, before + i, count - i, net);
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
int64_t count_byte_differences_avx2(const uint8_t* a, const uint8_t* b, int64_t count) {
    return count_byte_differences_portable(a, b, count);
}
int64_t count_byte_changes_avx2(const uint8_t* now, const uint8_t* before, int64_t count, int64_t net[NUM_STATES]) {
    return count_byte_changes_portable(now, before, count, net);
}

#endif
