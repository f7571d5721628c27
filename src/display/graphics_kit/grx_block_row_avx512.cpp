// The AVX-512 kernel of GrDrawBlocks: sixteen blocks at a time, their
// values and the previous values compared into a mask, and the blocks of
// one and two pixels written by masked stores, so that the pixels of blocks
// left alone are not even read. The colours come from the 16-entry lookup
// through a byte shuffle; the end of a row is a chunk with fewer lanes, its
// loads masked. Wider blocks are filled block by block.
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

// Blocks a vector step takes: sixteen byte values.
constexpr int32_t CHUNK = 16;

// What a kernel loop keeps in registers: the row's fields copied out of
// the record, since the pixel stores could otherwise alias them.
struct row_view {
    uint8_t* pixels;
    int64_t stride;
    int32_t rows;
    int64_t size;
};

// Draws the blocks of the chunk whose bits are set in drawn, at pixels.
// SIZE is 1, 2, or 0 for any other size (view.size), so that each loop is
// compiled for its own size.
template <int SIZE>
KIT_AVX512 inline void draw_chunk(const row_view& view, uint8_t* pixels, __m128i colors, __mmask16 drawn) {
    if constexpr (SIZE == 1) {
        _mm_mask_storeu_epi8(pixels, drawn, colors);  // a block of one pixel has one row
    } else if constexpr (SIZE == 2) {
        __m256i wide = _mm256_cvtepu8_epi16(colors);
        wide = _mm256_or_si256(wide, _mm256_slli_epi16(wide, 8));  // each colour twice
        __mmask32 both = _mm256_movepi8_mask(_mm256_cvtepi8_epi16(_mm_movm_epi8(drawn)));  // each bit twice
        for (int32_t r = 0; r < view.rows; ++r) _mm256_mask_storeu_epi8(pixels + r * view.stride, both, wide);
    } else {
        alignas(16) uint8_t color_of[CHUNK];
        _mm_store_si128(reinterpret_cast<__m128i*>(color_of), colors);
        for (unsigned bits = drawn; bits != 0; bits &= bits - 1) {
            int j = __builtin_ctz(bits);
            uint8_t* block = pixels + j * view.size;
            for (int32_t r = 0; r < view.rows; ++r) {
                std::memset(block + r * view.stride, color_of[j], static_cast<size_t>(view.size));
            }
        }
    }
}

// The blocks of the chunk at values to be drawn, of the lanes in lanes:
// value not skipped (skips is 0 when no byte can equal the skipped value)
// and, with previous values, changed.
template <bool WITH_PREVIOUS>
KIT_AVX512 inline __mmask16 find_drawn(const uint8_t* values, const uint8_t* previous, __mmask16 lanes,
                                       __m128i skipped, int skips, __m128i* loaded) {
    *loaded = _mm_maskz_loadu_epi8(lanes, values);
    __mmask16 drawn = skips ? _mm_mask_cmpneq_epi8_mask(lanes, *loaded, skipped) : lanes;
    if constexpr (WITH_PREVIOUS) {
        drawn = _mm_mask_cmpneq_epi8_mask(drawn, *loaded, _mm_maskz_loadu_epi8(lanes, previous));
    }
    return drawn;
}

template <int SIZE, bool WITH_PREVIOUS>
KIT_AVX512 void draw_row(const grx_block_row* row, int32_t* first, int32_t* last) {
    const __m128i lookup = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row->lookup));
    const int skips = row->skipped >= 0 && row->skipped <= 255;
    const __m128i skipped = _mm_set1_epi8(static_cast<char>(row->skipped));
    const __m128i low_bits = _mm_set1_epi8(GR_BLOCK_COLORS - 1);
    const row_view view{row->pixels, row->stride, row->rows, SIZE != 0 ? SIZE : row->size};
    const uint8_t* values = row->values;
    const uint8_t* previous = row->previous;
    const int32_t count = row->count;
    int32_t first_drawn = -1, last_chunk = -1;
    __mmask16 last_bits = 0;
    auto draw = [&](int32_t i, __mmask16 lanes) KIT_AVX512 {
        __m128i loaded;
        // No offset on a null previous: undefined, even unread.
        const uint8_t* previous_at = WITH_PREVIOUS ? previous + i : nullptr;
        __mmask16 drawn = find_drawn<WITH_PREVIOUS>(values + i, previous_at, lanes, skipped, skips, &loaded);
        if (drawn == 0) return;
        __m128i indices = _mm_and_si128(loaded, low_bits);
        draw_chunk<SIZE>(view, view.pixels + i * view.size, _mm_shuffle_epi8(lookup, indices), drawn);
        if (first_drawn < 0) first_drawn = i + __builtin_ctz(drawn);
        last_chunk = i;
        last_bits = drawn;
    };
    int32_t i = 0;
    for (; i + CHUNK <= count; i += CHUNK) draw(i, static_cast<__mmask16>(0xFFFF));
    if (i < count) draw(i, static_cast<__mmask16>((1u << (count - i)) - 1));  // the row's end
    *first = first_drawn;
    *last = last_chunk < 0 ? -1 : last_chunk + 31 - __builtin_clz(last_bits);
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
