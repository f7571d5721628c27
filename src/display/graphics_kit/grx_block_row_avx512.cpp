// The AVX-512 kernel of GrDrawBlocks: a chunk of blocks at a time, their
// values and the previous values compared into a mask, and the blocks of
// one and two pixels written by masked stores of a whole vector, so that
// the pixels of blocks left alone are not even read: sixty-four blocks of
// one pixel a store, thirty-two of two pixels a store for each of their
// two rows. The colours come from the 16-entry lookup through a byte
// shuffle; the end of a row is a chunk with fewer lanes, its loads masked.
// Wider blocks are filled block by block, thirty-two blocks a chunk.
//
// Compiled for AVX-512 (F, BW, VL) by its target attributes only;
// GrDrawBlocks calls it only where kit_has_avx512(). The tests compile it
// again on SIMDe, to run it on any processor (tests/simde/).
#include <cstdint>
#include <cstring>

#include "display/graphics_kit/grx.h"
#include "display/graphics_kit/grx_kit.h"

#if defined(__x86_64__) || defined(KESSARIN_AVX512_ON_SIMDE)

#if defined(KESSARIN_AVX512_ON_SIMDE)  // the tests' build on portable intrinsics (tests/simde/)
#define KIT_AVX512
#else
#include <immintrin.h>
#define KIT_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl")))
#endif

namespace {

// What a kernel loop keeps in registers: the row's fields copied out of
// the record, since the pixel stores could otherwise alias them.
struct row_view {
    uint8_t* pixels;
    int64_t stride;
    int32_t rows;
    int64_t size;
};

// The vector operations of a chunk of LANES blocks: 64 (zmm) for blocks
// of one pixel, 32 (ymm) for the other sizes.
template <int LANES>
struct chunk_ops;

template <>
struct chunk_ops<64> {
    using vector = __m512i;
    using mask = __mmask64;
    KIT_AVX512 static vector splat(int32_t byte) { return _mm512_set1_epi8(static_cast<char>(byte)); }
    KIT_AVX512 static vector load(const uint8_t* at, mask lanes) { return _mm512_maskz_loadu_epi8(lanes, at); }
    KIT_AVX512 static mask differ(mask lanes, vector a, vector b) { return _mm512_mask_cmpneq_epi8_mask(lanes, a, b); }
    // The 16-entry lookup in every 128-bit lane, and the colours of values
    // through it.
    KIT_AVX512 static vector spread(__m128i lookup) { return _mm512_maskz_broadcast_i32x4(0xFFFF, lookup); }
    KIT_AVX512 static vector look_up(vector values, vector lookup) {
        return _mm512_shuffle_epi8(lookup, _mm512_and_si512(values, _mm512_set1_epi8(GR_BLOCK_COLORS - 1)));
    }
};

template <>
struct chunk_ops<32> {
    using vector = __m256i;
    using mask = __mmask32;
    KIT_AVX512 static vector splat(int32_t byte) { return _mm256_set1_epi8(static_cast<char>(byte)); }
    KIT_AVX512 static vector load(const uint8_t* at, mask lanes) { return _mm256_maskz_loadu_epi8(lanes, at); }
    KIT_AVX512 static mask differ(mask lanes, vector a, vector b) { return _mm256_mask_cmpneq_epi8_mask(lanes, a, b); }
    KIT_AVX512 static vector spread(__m128i lookup) { return _mm256_broadcastsi128_si256(lookup); }
    KIT_AVX512 static vector look_up(vector values, vector lookup) {
        return _mm256_shuffle_epi8(lookup, _mm256_and_si256(values, _mm256_set1_epi8(GR_BLOCK_COLORS - 1)));
    }
};

// Draws the blocks of the chunk whose bits are set in drawn, at pixels:
// one-pixel blocks from 64 colours, the others from 32.
KIT_AVX512 inline void draw_chunk(const row_view&, uint8_t* pixels, __m512i colors, __mmask64 drawn) {
    _mm512_mask_storeu_epi8(pixels, drawn, colors);  // a block of one pixel has one row
}

// SIZE is 2, or 0 for any other size (view.size), so that each loop is
// compiled for its own size.
template <int SIZE>
KIT_AVX512 inline void draw_chunk(const row_view& view, uint8_t* pixels, __m256i colors, __mmask32 drawn) {
    if constexpr (SIZE == 2) {
        __m512i wide = _mm512_cvtepu8_epi16(colors);
        wide = _mm512_or_si512(wide, _mm512_slli_epi16(wide, 8));  // each colour twice
        const __mmask64 both = _mm512_movepi8_mask(_mm512_cvtepi8_epi16(_mm256_movm_epi8(drawn)));  // each bit twice
        for (int32_t r = 0; r < view.rows; ++r) _mm512_mask_storeu_epi8(pixels + r * view.stride, both, wide);
    } else {
        alignas(32) uint8_t color_of[32];
        _mm256_store_si256(reinterpret_cast<__m256i*>(color_of), colors);
        for (uint32_t bits = drawn; bits != 0; bits &= bits - 1) {
            int j = __builtin_ctz(bits);
            uint8_t* block = pixels + j * view.size;
            for (int32_t r = 0; r < view.rows; ++r) {
                std::memset(block + r * view.stride, color_of[j], static_cast<size_t>(view.size));
            }
        }
    }
}

// The blocks of a row of size SIZE (1, 2, or 0 for another), compared with
// previous values or not: chunks of 64 lanes for one pixel, 32 otherwise.
template <int SIZE, bool WITH_PREVIOUS>
KIT_AVX512 void draw_row(const grx_block_row* row, int32_t* first, int32_t* last) {
    constexpr int32_t CHUNK = SIZE == 1 ? 64 : 32;
    using ops = chunk_ops<CHUNK>;
    using mask = typename ops::mask;
    const typename ops::vector lookup = ops::spread(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row->lookup)));
    const bool skips = row->skipped >= 0 && row->skipped <= 255;  // else no byte equals it
    const typename ops::vector skipped = ops::splat(row->skipped);
    const row_view view{row->pixels, row->stride, row->rows, SIZE != 0 ? SIZE : row->size};
    const uint8_t* values = row->values;
    const uint8_t* previous = row->previous;
    const int32_t count = row->count;
    int32_t first_drawn = -1, last_drawn = -1;
    auto draw = [&](int32_t i, mask lanes) KIT_AVX512 {
        const typename ops::vector loaded = ops::load(values + i, lanes);
        mask drawn = skips ? ops::differ(lanes, loaded, skipped) : lanes;
        // previous is read only WITH_PREVIOUS: no offset on a null pointer.
        if constexpr (WITH_PREVIOUS) drawn = ops::differ(drawn, loaded, ops::load(previous + i, lanes));
        if (drawn == 0) return;
        if constexpr (SIZE == 1) {
            draw_chunk(view, view.pixels + i, ops::look_up(loaded, lookup), drawn);
        } else {
            draw_chunk<SIZE>(view, view.pixels + i * view.size, ops::look_up(loaded, lookup), drawn);
        }
        if (first_drawn < 0) first_drawn = i + __builtin_ctzll(drawn);
        last_drawn = i + 63 - __builtin_clzll(drawn);
    };
    int32_t i = 0;
    for (; i + CHUNK <= count; i += CHUNK) draw(i, static_cast<mask>(~mask{0}));
    if (i < count) draw(i, static_cast<mask>((uint64_t{1} << (count - i)) - 1));  // the row's end
    *first = first_drawn;
    *last = last_drawn;
}

template <int SIZE>
KIT_AVX512 void draw_row_of_size(const grx_block_row* row, int32_t* first, int32_t* last) {
    if (row->previous != nullptr) {
        draw_row<SIZE, true>(row, first, last);
    } else {
        draw_row<SIZE, false>(row, first, last);
    }
}

}  // namespace

KIT_AVX512 void draw_block_row_avx512(const grx_block_row* row, int32_t* first, int32_t* last) {
    if (row->size == 1) {
        draw_row_of_size<1>(row, first, last);
    } else if (row->size == 2) {
        draw_row_of_size<2>(row, first, last);
    } else {
        draw_row_of_size<0>(row, first, last);
    }
}

#else

void draw_block_row_avx512(const grx_block_row* row, int32_t* first, int32_t* last) {
    draw_block_row_portable(row, first, last);
}

#endif
