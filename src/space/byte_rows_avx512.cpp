// The AVX-512 loops over byte planes (F and BW). A wide chunk is the
// sixty-four cells of one 512-bit vector of bytes, their indices 81 (9 (9
// c + t) + r) + (9 b + l) made as in byte_rows_avx2.cpp, the first sum in
// bytes and the rest by multiply-and-add of byte pairs into 16-bit lanes;
// stretches of 32 to 63 cells take narrow chunks, the bytes widened to
// 16-bit lanes in order. The look-ups, two loads a cell, insert the table
// bytes into vectors, and the indices of the next chunks are made before
// the look-ups of these (see compute_wide). The first and last columns,
// whose neighbours wrap, and stretches shorter than 32 cells go one cell
// at a time. The differences are found and counted, and the states and
// what a run changed counted, 64 cells at a time. Compiled by its target
// attribute only; the dispatch calls it only where the processor has
// AVX-512 F and BW. The tests compile it again on SIMDe, to run it on any
// processor (tests/simde/).
#include <cstddef>
#include <utility>

#include "space/byte_rows.h"

#if defined(__x86_64__) || defined(KESSARIN_AVX512_ON_SIMDE)

#if defined(KESSARIN_AVX512_ON_SIMDE)  // the tests' build on portable intrinsics (tests/simde/)
#define BYTE_AVX512
#else
#include <immintrin.h>
#define BYTE_AVX512 __attribute__((target("avx2,avx512f,avx512bw")))
#endif

namespace {

constexpr int32_t WIDE = 64;    // cells of a wide chunk
constexpr int32_t NARROW = 32;  // cells of a narrow chunk
constexpr int32_t GROUP = 2;    // wide chunks whose indices are made ahead of their look-ups

// The three rows a row of the next plane is computed from.
struct three_rows {
    const uint8_t* above;
    const uint8_t* row;
    const uint8_t* below;
};

BYTE_AVX512 inline __m512i load_wide(const uint8_t* at) {
    return _mm512_loadu_si512(at);
}

// The table indices of the 64 cells from x of a row (x - 1 and x + 64
// inside the row) in 16-bit lanes, in the order that unpacking the
// 128-bit lanes of bytes gives: cell 16 j + i at indices[8 j + i] and
// cell 16 j + 8 + i at indices[32 + 8 j + i] (j < 4, i < 8). A byte that
// is no state gives some index below 65536 (the lanes wrap), so that any
// plane reads inside the table.
BYTE_AVX512 inline void index_wide_chunk(const three_rows& r, int32_t x, uint16_t* indices) {
    const __m512i nine_one = _mm512_set1_epi16(0x0109);
    const __m512i eighty_one = _mm512_set1_epi16(81);
    const __m512i cell = load_wide(r.row + x);
    const __m512i high = _mm512_add_epi8(_mm512_add_epi8(_mm512_slli_epi16(cell, 3), cell), load_wide(r.above + x));
    const __m512i right = load_wide(r.row + x + 1);
    const __m512i down = load_wide(r.below + x);
    const __m512i left = load_wide(r.row + x - 1);
    const __m512i upper0 = _mm512_maddubs_epi16(_mm512_unpacklo_epi8(high, right), nine_one);
    const __m512i upper1 = _mm512_maddubs_epi16(_mm512_unpackhi_epi8(high, right), nine_one);
    const __m512i lower0 = _mm512_maddubs_epi16(_mm512_unpacklo_epi8(down, left), nine_one);
    const __m512i lower1 = _mm512_maddubs_epi16(_mm512_unpackhi_epi8(down, left), nine_one);
    _mm512_storeu_si512(indices, _mm512_add_epi16(_mm512_mullo_epi16(upper0, eighty_one), lower0));
    _mm512_storeu_si512(indices + 32, _mm512_add_epi16(_mm512_mullo_epi16(upper1, eighty_one), lower1));
}

BYTE_AVX512 inline __m512i load_widened(const uint8_t* at) {
    return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)));
}

// The table indices of the 32 cells from x of a row (x - 1 and x + 32
// inside the row), in order.
BYTE_AVX512 inline void index_narrow_chunk(const three_rows& r, int32_t x, uint16_t* indices) {
    const __m512i nine = _mm512_set1_epi16(9);
    const __m512i eighty_one = _mm512_set1_epi16(81);
    const __m512i high = _mm512_add_epi16(_mm512_mullo_epi16(load_widened(r.row + x), nine), load_widened(r.above + x));
    const __m512i upper = _mm512_add_epi16(_mm512_mullo_epi16(high, nine), load_widened(r.row + x + 1));
    const __m512i lower =
        _mm512_add_epi16(_mm512_mullo_epi16(load_widened(r.below + x), nine), load_widened(r.row + x - 1));
    _mm512_storeu_si512(indices, _mm512_add_epi16(_mm512_mullo_epi16(upper, eighty_one), lower));
}

// The next states of sixteen cells in order, whose indices are first[0 ..
// 8) and then second[0 .. 8): each table byte loaded into its lane.
template <int... LANE>
BYTE_AVX512 inline __m128i look_up_sixteen(const uint8_t* table, const uint16_t* first, const uint16_t* second,
                                           std::integer_sequence<int, LANE...>) {
    __m128i states = _mm_cvtsi32_si128(table[first[0]]);
    ((states = _mm_insert_epi8(states, table[LANE < 8 ? first[LANE] : second[LANE - 8]], LANE)), ...);
    return states;
}

BYTE_AVX512 inline __m128i look_up_sixteen(const uint8_t* table, const uint16_t* first, const uint16_t* second) {
    return look_up_sixteen(table, first, second,
                           std::integer_sequence<int, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15>{});
}

// The 64 cells of the wide chunk whose indices are at indices, into out:
// four vectors of sixteen filled side by side, so that no insert waits
// on the one before it.
template <int... LANE>
BYTE_AVX512 inline void look_up_wide_chunk(const uint8_t* table, const uint16_t* indices, uint8_t* out,
                                           std::integer_sequence<int, LANE...>) {
    auto at = [indices](int j, int lane) { return indices[lane < 8 ? 8 * j + lane : 32 + 8 * j + lane - 8]; };
    __m128i s0 = _mm_cvtsi32_si128(table[at(0, 0)]);
    __m128i s1 = _mm_cvtsi32_si128(table[at(1, 0)]);
    __m128i s2 = _mm_cvtsi32_si128(table[at(2, 0)]);
    __m128i s3 = _mm_cvtsi32_si128(table[at(3, 0)]);
    ((s0 = _mm_insert_epi8(s0, table[at(0, LANE)], LANE), s1 = _mm_insert_epi8(s1, table[at(1, LANE)], LANE),
      s2 = _mm_insert_epi8(s2, table[at(2, LANE)], LANE), s3 = _mm_insert_epi8(s3, table[at(3, LANE)], LANE)),
     ...);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), s0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), s1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), s2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48), s3);
}

BYTE_AVX512 inline void look_up_wide_chunk(const uint8_t* table, const uint16_t* indices, uint8_t* out) {
    look_up_wide_chunk(table, indices, out,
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
BYTE_AVX512 inline void index_wide_group(const three_rows& r, int32_t x, int32_t b, uint16_t* indices) {
    for (int32_t g = 0; g < GROUP && x + g * WIDE < b; ++g) {
        index_wide_chunk(r, place_wide_chunk(x + g * WIDE, b), indices + g * WIDE);
    }
}

// The inner cells [a, b) of a row (1 <= a, b <= width - 1, b - a >= WIDE)
// in groups of wide chunks. The indices of the next group are stored
// before the look-ups of this one read theirs, so that a look-up never
// waits for a store just made, and the index buffers alternate.
BYTE_AVX512 void compute_wide(const three_rows& r, const uint8_t* table, int32_t a, int32_t b, uint8_t* out) {
    alignas(64) uint16_t indices[2][GROUP * WIDE];
    index_wide_group(r, a, b, indices[0]);
    int32_t p = 0;
    for (int32_t x = a; x < b; x += GROUP * WIDE, p ^= 1) {
        if (x + GROUP * WIDE < b) index_wide_group(r, x + GROUP * WIDE, b, indices[p ^ 1]);
        asm("" : "+m"(indices));  // read back as words, not lane by lane
        for (int32_t g = 0; g < GROUP && x + g * WIDE < b; ++g) {
            look_up_wide_chunk(table, indices[p] + g * WIDE, out + place_wide_chunk(x + g * WIDE, b));
        }
    }
}

// The inner cells [a, b) of a row (NARROW <= b - a < WIDE) in two narrow
// chunks, the second moved back to end at b.
BYTE_AVX512 void compute_narrow(const three_rows& r, const uint8_t* table, int32_t a, int32_t b, uint8_t* out) {
    alignas(64) uint16_t indices[2][NARROW];
    index_narrow_chunk(r, a, indices[0]);
    index_narrow_chunk(r, b - NARROW, indices[1]);
    asm("" : "+m"(indices));
    for (int32_t k = 0; k < 2; ++k) {
        uint8_t* at = out + (k == 0 ? a : b - NARROW);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), look_up_sixteen(table, indices[k], indices[k] + 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 16), look_up_sixteen(table, indices[k] + 16, indices[k] + 24));
    }
}

// The sum of the 64 unsigned bytes of v, eight at a time: through memory,
// since GCC 12 warns at every intrinsic that takes a 512-bit vector apart.
BYTE_AVX512 inline int64_t sum_tally_bytes(__m512i v) {
    alignas(64) int64_t lanes[8];
    _mm512_store_si512(lanes, _mm512_sad_epu8(v, _mm512_setzero_si512()));
    int64_t sum = 0;
    for (int64_t lane : lanes) sum += lane;
    return sum;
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

BYTE_AVX512 void count_byte_states_avx512(const uint8_t* cells, int64_t count, int64_t counts[NUM_STATES]) {
    // Each lane of a state's tally gains 1 or 0 a vector, and so stays
    // within a signed byte (as the tests' portable build of the vectors
    // adds them) for MOST_VECTORS vectors; then the tallies are summed
    // (eight bytes at a time) and begun again.
    constexpr int64_t MOST_VECTORS = 127;
    const __m512i one = _mm512_set1_epi8(1);
    int64_t i = 0;
    while (count - i >= 64) {
        const int64_t vectors = (count - i) / 64 < MOST_VECTORS ? (count - i) / 64 : MOST_VECTORS;
        __m512i tallies[NUM_STATES];
        for (__m512i& tally : tallies) tally = _mm512_setzero_si512();
        for (int64_t end = i + 64 * vectors; i < end; i += 64) {
            const __m512i v = _mm512_loadu_si512(cells + i);
            for (int s = 0; s < NUM_STATES; ++s) {
                const __m512i state = _mm512_set1_epi8(static_cast<char>(s));
                tallies[s] = _mm512_mask_add_epi8(tallies[s], _mm512_cmpeq_epi8_mask(v, state), tallies[s], one);
            }
        }
        for (int s = 0; s < NUM_STATES; ++s) counts[s] += sum_tally_bytes(tallies[s]);
    }
    count_byte_states_portable(cells + i, count - i, counts);
}

BYTE_AVX512 int64_t count_byte_differences_avx512(const uint8_t* a, const uint8_t* b, int64_t count) {
    int64_t differ = 0;
    int64_t k = 0;
    for (; k + 64 <= count; k += 64) {
        differ += __builtin_popcountll(_mm512_cmpneq_epu8_mask(_mm512_loadu_si512(a + k), _mm512_loadu_si512(b + k)));
    }
    return differ + count_byte_differences_portable(a + k, b + k, count - k);
}

BYTE_AVX512 int64_t count_byte_changes_avx512(const uint8_t* now, const uint8_t* before, int64_t count,
                                              int64_t net[NUM_STATES]) {
    // Each lane of a state's tally gains 1, 0 or -1 a vector ([now is s]
    // - [before is s]), and so stays within a signed byte for
    // MOST_VECTORS vectors; then the tallies are summed (biased to
    // unsigned bytes, eight at a time) and begun again.
    constexpr int64_t MOST_VECTORS = 127;
    const __m512i one = _mm512_set1_epi8(1);
    const __m512i bias = _mm512_set1_epi8(-128);
    int64_t changed = 0;
    int64_t i = 0;
    while (count - i >= 64) {
        const int64_t vectors = (count - i) / 64 < MOST_VECTORS ? (count - i) / 64 : MOST_VECTORS;
        __m512i tallies[NUM_STATES];
        for (__m512i& tally : tallies) tally = _mm512_setzero_si512();
        for (int64_t end = i + 64 * vectors; i < end; i += 64) {
            const __m512i a = _mm512_loadu_si512(now + i);
            const __m512i b = _mm512_loadu_si512(before + i);
            changed += __builtin_popcountll(_mm512_cmpneq_epu8_mask(a, b));
            for (int s = 0; s < NUM_STATES; ++s) {
                const __m512i state = _mm512_set1_epi8(static_cast<char>(s));
                tallies[s] = _mm512_mask_add_epi8(tallies[s], _mm512_cmpeq_epi8_mask(a, state), tallies[s], one);
                tallies[s] = _mm512_mask_sub_epi8(tallies[s], _mm512_cmpeq_epi8_mask(b, state), tallies[s], one);
            }
        }
        for (int s = 0; s < NUM_STATES; ++s) net[s] += sum_tally_bytes(_mm512_xor_si512(tallies[s], bias)) - 128 * 64;
    }
    return changed + count_byte_changes_portable(now + i, before + i, count - i, net);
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
void count_byte_states_avx512(const uint8_t* cells, int64_t count, int64_t counts[NUM_STATES]) {
    count_byte_states_portable(cells, count, counts);
}
int64_t count_byte_differences_avx512(const uint8_t* a, const uint8_t* b, int64_t count) {
    return count_byte_differences_portable(a, b, count);
}
int64_t count_byte_changes_avx512(const uint8_t* now, const uint8_t* before, int64_t count,
                                  int64_t net[NUM_STATES]) {
    return count_byte_changes_portable(now, before, count, net);
}

#endif
