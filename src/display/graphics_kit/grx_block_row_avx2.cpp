// The AVX2 kernel of GrDrawBlocks: sixteen blocks at a time, their
// values and the previous values compared in vectors, so that a stretch
// with nothing to draw costs a few instructions. Blocks one and two pixels
// wide are written as vectors too: the colours come from the 16-entry
// lookup through a byte shuffle, and the pixels of blocks that are left
// alone are loaded and stored back as they were. Wider blocks are filled
// block by block.
//
// Compiled for AVX2 by its target attributes only, so the rest of the kit
// runs on any x86-64; GrDrawBlocks calls it only where kit_has_avx2().
#include <cstdint>
#include <cstring>

#include "display/graphics_kit/grx.h"
#include "display/graphics_kit/grx_kit.h"

#if defined(__x86_64__)

#include <immintrin.h>

namespace {

// Blocks a vector step takes: sixteen 32-bit values, sixteen pixel bytes.
constexpr int32_t CHUNK = 16;

// The sixteen 32-bit lanes of a and b, in order, as sixteen bytes
// (saturated: the callers pass 0 to 15, or -1 and 0).
__attribute__((target("avx2"))) __m128i pack_to_bytes(__m256i a, __m256i b) {
    __m256i words = _mm256_packs_epi32(a, b);           // a0-3 b0-3 | a4-7 b4-7
    words = _mm256_permute4x64_epi64(words, 0xD8);      // a0-3 a4-7 | b0-3 b4-7
    return _mm_packs_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
}

// Writes sixteen pixels at pixels: colors where keep is 0, the pixel as it
// was where keep is -1.
__attribute__((target("avx2"))) void blend_pixels(uint8_t* pixels, __m128i colors, __m128i keep) {
    __m128i* at = reinterpret_cast<__m128i*>(pixels);
    _mm_storeu_si128(at, _mm_blendv_epi8(colors, _mm_loadu_si128(at), keep));
}

// Draws the blocks of the chunk at block index i whose bits are set; row is
// a copy of the caller's record, kept in registers, since the pixel stores
// could otherwise alias its fields.
__attribute__((target("avx2"))) inline void draw_chunk(const grx_block_row& row_copy, int32_t i, __m128i colors,
                                                       __m128i keep, unsigned bits) {
    const grx_block_row* row = &row_copy;
    uint8_t* pixels = row->pixels + static_cast<int64_t>(i) * row->size;
    if (row->size == 1) {
        blend_pixels(pixels, colors, keep);  // a block of one pixel has one row
    } else if (row->size == 2) {
        __m128i colors_low = _mm_unpacklo_epi8(colors, colors), colors_high = _mm_unpackhi_epi8(colors, colors);
        __m128i keep_low = _mm_unpacklo_epi8(keep, keep), keep_high = _mm_unpackhi_epi8(keep, keep);
        for (int32_t r = 0; r < row->rows; ++r) {
            blend_pixels(pixels + r * row->stride, colors_low, keep_low);
            blend_pixels(pixels + r * row->stride + CHUNK, colors_high, keep_high);
        }
    } else {
        alignas(16) uint8_t color_of[CHUNK];
        _mm_store_si128(reinterpret_cast<__m128i*>(color_of), colors);
        for (; bits != 0; bits &= bits - 1) {
            int j = __builtin_ctz(bits);
            uint8_t* block = pixels + static_cast<int64_t>(j) * row->size;
            for (int32_t r = 0; r < row->rows; ++r) std::memset(block + r * row->stride, color_of[j], row->size);
        }
    }
}

}  // namespace

__attribute__((target("avx2"))) void draw_block_row_avx2(const grx_block_row* row, int32_t* first, int32_t* last) {
    const __m128i lookup = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row->lookup));
    const __m256i skipped = _mm256_set1_epi32(row->skipped);
    const __m256i low_bits = _mm256_set1_epi32(GR_BLOCK_COLORS - 1);
    const grx_block_row copy = *row;
    int32_t first_drawn = -1, last_chunk = -1;
    unsigned last_bits = 0;
    int32_t i = 0;
    for (; i + CHUNK <= copy.count; i += CHUNK) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(copy.values + i));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(copy.values + i + 8));
        __m256i keep_a = _mm256_cmpeq_epi32(a, skipped), keep_b = _mm256_cmpeq_epi32(b, skipped);
        if (copy.previous != nullptr) {
            const __m256i* previous = reinterpret_cast<const __m256i*>(copy.previous + i);
            keep_a = _mm256_or_si256(keep_a, _mm256_cmpeq_epi32(a, _mm256_loadu_si256(previous)));
            keep_b = _mm256_or_si256(keep_b, _mm256_cmpeq_epi32(b, _mm256_loadu_si256(previous + 1)));
        }
        __m128i keep = pack_to_bytes(keep_a, keep_b);
        unsigned bits = ~static_cast<unsigned>(_mm_movemask_epi8(keep)) & 0xFFFFu;  // the blocks drawn
        if (bits == 0) continue;
        __m128i indices = pack_to_bytes(_mm256_and_si256(a, low_bits), _mm256_and_si256(b, low_bits));
        draw_chunk(copy, i, _mm_shuffle_epi8(lookup, indices), keep, bits);
        if (first_drawn < 0) first_drawn = i + __builtin_ctz(bits);
        last_chunk = i;
        last_bits = bits;
    }
    *first = first_drawn;
    *last = last_chunk < 0 ? -1 : last_chunk + 31 - __builtin_clz(last_bits);
    if (i == row->count) return;
    grx_block_row tail = *row;  // fewer than a chunk: the portable kernel
    tail.pixels = row->pixels + static_cast<int64_t>(i) * row->size;
    tail.count = row->count - i;
    tail.values = row->values + i;
    tail.previous = row->previous != nullptr ? row->previous + i : nullptr;
    int32_t tail_first, tail_last;
    draw_block_row_portable(&tail, &tail_first, &tail_last);
    if (tail_first < 0) return;
    if (*first < 0) *first = i + tail_first;
    *last = i + tail_last;
}

#else

void draw_block_row_avx2(const grx_block_row* row, int32_t* first, int32_t* last) {
    draw_block_row_portable(row, first, last);
}

#endif
