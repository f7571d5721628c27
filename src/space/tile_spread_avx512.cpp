// The AVX-512 spreading of a whole tile's changes (tile_spread.h): the
// sixteen rows of masks in two vectors of eight, shifted a row up and
// down by two-source permutes that bring in the rows above and below the
// tile, and a column left and right by shifts of the lanes; the rows that
// hold a dirty cell come out of two tests as one mask. Compiled by its
// target attribute only (AVX-512 F); the step calls it only on the
// AVX-512 path. The tests compile it again on SIMDe, to run it on any
// processor (tests/simde/).
#include "space/tile_spread.h"

#if defined(__x86_64__) || defined(KESSARIN_AVX512_ON_SIMDE)

#if defined(KESSARIN_AVX512_ON_SIMDE)  // the tests' build on portable intrinsics (tests/simde/)
#define SPREAD_AVX512
#else
// GCC 12 takes the undefined source lanes of its unmasked shifts for
// uninitialized values (in the header, where the shifts are inlined).
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#define SPREAD_AVX512 __attribute__((target("avx512f")))
#endif

static_assert(TILE_HEIGHT == 16 && TILE_WIDTH == 64, "a whole tile's masks are two vectors of eight lanes");

namespace {

// Read in place of a neighbour that holds no change reaching the tile.
alignas(64) const uint64_t no_changes[TILE_HEIGHT] = {};

SPREAD_AVX512 inline __m512i or3(__m512i a, __m512i b, __m512i c) {
    return _mm512_ternarylogic_epi64(a, b, c, 0xfe);
}

}  // namespace

SPREAD_AVX512 uint32_t spread_whole_tile_changes_avx512(const tile_surroundings* s, uint64_t rows[TILE_HEIGHT]) {
    const uint64_t* own = s->own != nullptr ? s->own : no_changes;
    const uint64_t* left = s->left != nullptr ? s->left : no_changes;
    const uint64_t* right = s->right != nullptr ? s->right : no_changes;
    const __m512i a = _mm512_loadu_si512(own);      // rows 0 to 7
    const __m512i b = _mm512_loadu_si512(own + 8);  // rows 8 to 15
    const __m512i above = _mm512_set1_epi64(static_cast<long long>(s->above));
    const __m512i below = _mm512_set1_epi64(static_cast<long long>(s->below));
    // Lane i of a permute takes lane i of the index from the first source
    // (below 8) or the second (8 and on).
    const __m512i earlier = _mm512_setr_epi64(8, 0, 1, 2, 3, 4, 5, 6);
    const __m512i later = _mm512_setr_epi64(1, 2, 3, 4, 5, 6, 7, 8);
    const __m512i a_up = _mm512_permutex2var_epi64(a, earlier, above);  // the row above each of rows 0 to 7
    const __m512i a_down = _mm512_permutex2var_epi64(a, later, b);
    const __m512i b_up = _mm512_permutex2var_epi64(b, _mm512_setr_epi64(15, 0, 1, 2, 3, 4, 5, 6), a);
    const __m512i b_down = _mm512_permutex2var_epi64(b, later, below);
    const __m512i one = _mm512_set1_epi64(1);
    const __m128i left_shift = _mm_cvtsi32_si128(s->left_column);
    const __m512i a_sides = or3(_mm512_slli_epi64(a, 1), _mm512_srli_epi64(a, 1),
                                _mm512_and_si512(_mm512_srl_epi64(_mm512_loadu_si512(left), left_shift), one));
    const __m512i b_sides = or3(_mm512_slli_epi64(b, 1), _mm512_srli_epi64(b, 1),
                                _mm512_and_si512(_mm512_srl_epi64(_mm512_loadu_si512(left + 8), left_shift), one));
    const __m512i a_right = _mm512_slli_epi64(_mm512_loadu_si512(right), 63);
    const __m512i b_right = _mm512_slli_epi64(_mm512_loadu_si512(right + 8), 63);
    const __m512i ra = or3(or3(a, a_up, a_down), a_sides, a_right);
    const __m512i rb = or3(or3(b, b_up, b_down), b_sides, b_right);
    _mm512_storeu_si512(rows, ra);
    _mm512_storeu_si512(rows + 8, rb);
    return static_cast<uint32_t>(_mm512_test_epi64_mask(ra, ra)) |
           static_cast<uint32_t>(_mm512_test_epi64_mask(rb, rb)) << 8;
}

#else

uint32_t spread_whole_tile_changes_avx512(const tile_surroundings* s, uint64_t rows[TILE_HEIGHT]) {
    return spread_tile_changes_portable(s, rows);
}

#endif
