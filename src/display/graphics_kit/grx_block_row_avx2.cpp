// The AVX2 kernel of GrDrawBlocks: sixteen blocks at a time, their byte
// values and the previous values compared in vectors, so that a stretch
// with nothing to draw costs a few instructions. Blocks one and two pixels
// wide are written as vectors too: the colours come from the 16-entry
// lookup through a byte shuffle, and the pixels of blocks that are left
// alone are loaded and stored back as they were. Wider blocks are filled
// block by block.
//
// The last chunk of a row, shorter than sixteen blocks, is copied into a
// chunk of its own and its blocks filled one by one, so nothing past the
// row's end is read or written.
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

// What the kernel loop keeps in registers: the row's fields read one by
// one out of the caller's record (a copy of the whole record would be read
// in wide loads from stores just made, which the processor cannot
// forward), and kept apart from it, since the pixel stores could
// otherwise alias its fields.
struct row_view {
    uint8_t* pixels;
    int64_t stride;
    int32_t rows;
    int32_t size;
};

// Fills the blocks of the chunk at pixels whose bits are set, one by one:
// for blocks wider than two pixels, and for the last chunk of a row, whose
// pixels past the row's end must not be touched.
inline void fill_chunk_blocks(const row_view& view, uint8_t* pixels, const uint8_t* color_of, unsigned bits) {
    for (; bits != 0; bits &= bits - 1) {
        int j = __builtin_ctz(bits);
        uint8_t* block = pixels + static_cast<int64_t>(j) * view.size;
        if (view.size == 1) {
            *block = color_of[j];
        } else if (view.size == 2) {
            const uint16_t both = static_cast<uint16_t>(color_of[j] * 0x0101u);
            for (int32_t r = 0; r < view.rows; ++r) std::memcpy(block + r * view.stride, &both, 2);
        } else {
            for (int32_t r = 0; r < view.rows; ++r) std::memset(block + r * view.stride, color_of[j], view.size);
        }
    }
}

// Draws the blocks of the chunk at block index i whose bits are set.
__attribute__((target("avx2"))) inline void draw_chunk(const row_view& view, int32_t i, __m128i colors, __m128i keep,
                                                       unsigned bits) {
    uint8_t* pixels = view.pixels + static_cast<int64_t>(i) * view.size;
    if (view.size == 1) {
        blend_pixels(pixels, colors, keep);  // a block of one pixel has one row
    } else if (view.size == 2) {
        __m128i colors_low = _mm_unpacklo_epi8(colors, colors), colors_high = _mm_unpackhi_epi8(colors, colors);
        __m128i keep_low = _mm_unpacklo_epi8(keep, keep), keep_high = _mm_unpackhi_epi8(keep, keep);
        for (int32_t r = 0; r < view.rows; ++r) {
            blend_pixels(pixels + r * view.stride, colors_low, keep_low);
            blend_pixels(pixels + r * view.stride + CHUNK, colors_high, keep_high);
        }
    } else {
        alignas(16) uint8_t color_of[CHUNK];
        _mm_store_si128(reinterpret_cast<__m128i*>(color_of), colors);
        fill_chunk_blocks(view, pixels, color_of, bits);
    }
}

// The lanes of the chunk of values kept as they are, -1 a lane: those
// equal to the skipped value (skips is 0 when no byte can equal it) or,
// with previous values (not null), to the previous value.
__attribute__((target("avx2"))) inline __m128i find_kept_lanes(__m128i values, const uint8_t* previous,
                                                             __m128i skipped, __m128i skips) {
    __m128i keep = _mm_and_si128(_mm_cmpeq_epi8(values, skipped), skips);
    if (previous != nullptr) {
        keep = _mm_or_si128(keep, _mm_cmpeq_epi8(values, _mm_loadu_si128(reinterpret_cast<const __m128i*>(previous))));
    }
    return keep;
}

}  // namespace

__attribute__((target("avx2"))) void draw_block_row_avx2(const grx_block_row* row, int32_t* first, int32_t* last) {
    const __m128i lookup = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row->lookup));
    // A skipped value beyond a byte equals no value: nothing is skipped.
    const __m128i skipped = _mm_set1_epi8(static_cast<char>(row->skipped));
    const __m128i skips = row->skipped >= 0 && row->skipped <= 255 ? _mm_set1_epi8(-1) : _mm_setzero_si128();
    const __m128i low_bits = _mm_set1_epi8(GR_BLOCK_COLORS - 1);
    const row_view view{row->pixels, row->stride, row->rows, row->size};
    const uint8_t* values = row->values;
    const uint8_t* previous = row->previous;
    const int32_t count = row->count;
    int32_t first_drawn = -1, last_chunk = -1;
    unsigned last_bits = 0;
    int32_t i = 0;
    for (; i + CHUNK <= count; i += CHUNK) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i));
        const __m128i keep = find_kept_lanes(chunk, previous != nullptr ? previous + i : nullptr, skipped, skips);
        unsigned bits = ~static_cast<unsigned>(_mm_movemask_epi8(keep)) & 0xFFFFu;  // the blocks drawn
        if (bits == 0) continue;
        draw_chunk(view, i, _mm_shuffle_epi8(lookup, _mm_and_si128(chunk, low_bits)), keep, bits);
        if (first_drawn < 0) first_drawn = i + __builtin_ctz(bits);
        last_chunk = i;
        last_bits = bits;
    }
    if (i < count) {
        // The row's last blocks, fewer than a chunk: copied into chunks of
        // their own (the lanes past the row's end are not drawn), and the
        // blocks filled one by one.
        const size_t rest = static_cast<size_t>(count - i);
        alignas(16) uint8_t tail_values[CHUNK] = {};
        alignas(16) uint8_t tail_previous[CHUNK] = {};
        std::memcpy(tail_values, values + i, rest);
        if (previous != nullptr) std::memcpy(tail_previous, previous + i, rest);
        const __m128i chunk = _mm_load_si128(reinterpret_cast<const __m128i*>(tail_values));
        const __m128i keep = find_kept_lanes(chunk, previous != nullptr ? tail_previous : nullptr, skipped, skips);
        unsigned bits = ~static_cast<unsigned>(_mm_movemask_epi8(keep)) & ((1u << rest) - 1u);
        if (bits != 0) {
            alignas(16) uint8_t color_of[CHUNK];
            _mm_store_si128(reinterpret_cast<__m128i*>(color_of),
                            _mm_shuffle_epi8(lookup, _mm_and_si128(chunk, low_bits)));
            fill_chunk_blocks(view, view.pixels + static_cast<int64_t>(i) * view.size, color_of, bits);
            if (first_drawn < 0) first_drawn = i + __builtin_ctz(bits);
            last_chunk = i;
            last_bits = bits;
        }
    }
    *first = first_drawn;
    *last = last_chunk < 0 ? -1 : last_chunk + 31 - __builtin_clz(last_bits);
}

#else

void draw_block_row_avx2(const grx_block_row* row, int32_t* first, int32_t* last) {
    draw_block_row_portable(row, first, last);
}

#endif
