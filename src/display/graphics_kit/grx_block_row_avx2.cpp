// The AVX2 kernel of GrDrawBlocks: sixteen blocks at a time, their byte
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

// Blocks a vector step takes: sixteen byte values, sixteen pixel bytes.
constexpr int32_t CHUNK = 16;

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
    // A skipped value beyond a byte equals no value: nothing is skipped.
    const __m128i skipped = _mm_set1_epi8(static_cast<char>(row->skipped));
    const __m128i skips = row->skipped >= 0 && row->skipped <= 255 ? _mm_set1_epi8(-1) : _mm_setzero_si128();
    const __m128i low_bits = _mm_set1_epi8(GR_BLOCK_COLORS - 1);
    const grx_block_row copy = *row;
    int32_t first_drawn = -1, last_chunk = -1;
    unsigned last_bits = 0;
    int32_t i = 0;
    for (; i + CHUNK <= copy.count; i += CHUNK) {
        const __m128i values = _mm_loadu_si128(reinterpret_cast<const __m128i*>(copy.values + i));
        __m128i keep = _mm_and_si128(_mm_cmpeq_epi8(values, skipped), skips);
        if (copy.previous != nullptr) {
            const __m128i previous = _mm_loadu_si128(reinterpret_cast<const __m128i*>(copy.previous + i));
            keep = _mm_or_si128(keep, _mm_cmpeq_epi8(values, previous));
        }
        unsigned bits = ~static_cast<unsigned>(_mm_movemask_epi8(keep)) & 0xFFFFu;  // the blocks drawn
        if (bits == 0) continue;
        draw_chunk(copy, i, _mm_shuffle_epi8(lookup, _mm_and_si128(values, low_bits)), keep, bits);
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
