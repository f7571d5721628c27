// The AVX2 spreading of a whole tile's changes (tile_spread.h): the
// sixteen rows of masks in four vectors of four, shifted a row up and
// down by rotating each vector's lanes and taking the lane that leaves
// one vector from the next (or the row above or below the tile), and a
// column left and right by shifts of the lanes; the rows that hold a
// dirty cell come out of four compares with zero. Compiled by its target
// attribute only; the step calls it only on the AVX2 path.
#include "space/tile_spread.h"

#if defined(__x86_64__)

#include <immintrin.h>

#define SPREAD_AVX2 __attribute__((target("avx2")))

static_assert(TILE_HEIGHT == 16 && TILE_WIDTH == 64, "a whole tile's masks are four vectors of four lanes");

namespace {

// Read in place of a neighbour that holds no change reaching the tile.
alignas(32) const uint64_t no_changes[TILE_HEIGHT] = {};

constexpr int VECTORS = TILE_HEIGHT / 4;

SPREAD_AVX2 inline __m256i load(const uint64_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

}  // namespace

SPREAD_AVX2 uint32_t spread_whole_tile_changes_avx2(const tile_surroundings* s, uint64_t rows[TILE_HEIGHT]) {
    const uint64_t* own = s->own != nullptr ? s->own : no_changes;
    const uint64_t* left = s->left != nullptr ? s->left : no_changes;
    const uint64_t* right = s->right != nullptr ? s->right : no_changes;
    __m256i v[VECTORS], later[VECTORS + 1], earlier[VECTORS + 1];
    // Rotated a lane up (earlier: lane 0 holds the vector's last row) and
    // down (later: lane 3 holds its first), so that the row above each
    // row is this vector's earlier but for lane 0, the previous one's.
    earlier[0] = _mm256_set1_epi64x(static_cast<long long>(s->above));
    later[VECTORS] = _mm256_set1_epi64x(static_cast<long long>(s->below));
    for (int k = 0; k < VECTORS; ++k) {
        v[k] = load(own + 4 * k);
        earlier[k + 1] = _mm256_permute4x64_epi64(v[k], 0x93);
        later[k] = _mm256_permute4x64_epi64(v[k], 0x39);
    }
    const __m256i one = _mm256_set1_epi64x(1);
    const __m128i left_shift = _mm_cvtsi32_si128(s->left_column);
    const __m256i zero = _mm256_setzero_si256();
    uint32_t dirty_rows = 0;
    for (int k = 0; k < VECTORS; ++k) {
        const __m256i up = _mm256_blend_epi32(earlier[k + 1], earlier[k], 0x03);
        const __m256i down = _mm256_blend_epi32(later[k], later[k + 1], 0xc0);
        const __m256i sides = _mm256_or_si256(_mm256_slli_epi64(v[k], 1), _mm256_srli_epi64(v[k], 1));
        const __m256i from_left = _mm256_and_si256(_mm256_srl_epi64(load(left + 4 * k), left_shift), one);
        const __m256i from_right = _mm256_slli_epi64(load(right + 4 * k), 63);
        const __m256i r = _mm256_or_si256(_mm256_or_si256(_mm256_or_si256(v[k], up), _mm256_or_si256(down, sides)),
                                          _mm256_or_si256(from_left, from_right));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(rows + 4 * k), r);
        const int quiet = _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(r, zero)));
        dirty_rows |= static_cast<uint32_t>(~quiet & 0xf) << (4 * k);
    }
    return dirty_rows;
}

#else

uint32_t spread_whole_tile_changes_avx2(const tile_surroundings* s, uint64_t rows[TILE_HEIGHT]) {
    return spread_tile_changes_portable(s, rows);
}

#endif
