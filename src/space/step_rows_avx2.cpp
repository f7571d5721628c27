// The AVX2 inner loop of the step. The situations of eight cells at a time
// are read as base-9 numbers in vector registers and kept as 16-bit
// indices; the look-ups are then plain loads, four indices fetched with one
// 64-bit read. (The processor's gather instruction would do the look-ups in
// one, but on the machines measured it is slower than plain loads.) Compiled
// for AVX2 by its target attribute only, so the rest of the program runs on
// any x86-64; step.cpp calls it only when has_avx2() says the processor has
// it.
#include <cstring>

#include "space/step_history.h"
#include "space/step_rows.h"

#if defined(__x86_64__)

#include <immintrin.h>

int has_avx2() {
    return __builtin_cpu_supports("avx2") ? 1 : 0;
}

namespace {

// A segment is at most one tile wide (step.cpp), so its indices fit here,
// with room to spare for the 64-bit reads.
constexpr int32_t MAX_INNER_CELLS = TILE_WIDTH;

__attribute__((target("avx2"))) inline __m256i load_eight(const int32_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// The table indices of the eight cells from column x on, all away from the
// first and last column: c * 6561 + t * 729 + r * 81 + b * 9 + l, as two
// multiply-adds of 16-bit pairs (c, t) and (r, b), plus l.
__attribute__((target("avx2"))) inline __m256i index_eight(const step_row* r, int32_t x) {
    __m256i cell_top = _mm256_or_si256(load_eight(r->row + x), _mm256_slli_epi32(load_eight(r->above + x), 16));
    __m256i right_bottom =
        _mm256_or_si256(load_eight(r->row + x + 1), _mm256_slli_epi32(load_eight(r->below + x), 16));
    __m256i high = _mm256_madd_epi16(cell_top, _mm256_set1_epi32(6561 | (729 << 16)));
    __m256i low = _mm256_madd_epi16(right_bottom, _mm256_set1_epi32(81 | (9 << 16)));
    return _mm256_add_epi32(_mm256_add_epi32(high, low), load_eight(r->row + x - 1));
}

// Cells [begin, end) of the row, end - begin from 8 to MAX_INNER_CELLS, all
// away from the first and last column.
__attribute__((target("avx2"))) void compute_inner_cells(const step_row* r, int32_t begin, int32_t end) {
    alignas(32) uint16_t indices[MAX_INNER_CELLS + 8];
    int32_t count = end - begin;
    // Whole vectors, the last one moved back to end at the segment's end:
    // the cells it covers twice get the same index twice.
    for (int32_t k = 0;; k += 8) {
        if (k > count - 8) k = count - 8;
        __m256i index = index_eight(r, begin + k);
        __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(index, index), 0xD8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(indices + k), _mm256_castsi256_si128(packed));
        if (k == count - 8) break;
    }
    int32_t* out = r->out + begin;
    const uint8_t* table = r->rule_table;
    int32_t k = 0;
    for (; k + 4 <= count; k += 4) {
        uint64_t four;
        std::memcpy(&four, indices + k, sizeof four);
        out[k] = table[four & 0xFFFF];
        out[k + 1] = table[(four >> 16) & 0xFFFF];
        out[k + 2] = table[(four >> 32) & 0xFFFF];
        out[k + 3] = table[four >> 48];
    }
    for (; k < count; ++k) out[k] = table[indices[k]];
}

}  // namespace

__attribute__((target("avx2"))) void compute_segment_avx2(const step_row* r, int32_t x0, int32_t x1) {
    if (x0 == 0) r->out[0] = compute_edge_cell(r, 0);
    int32_t begin = x0 > 1 ? x0 : 1;
    int32_t end = x1 < r->width - 1 ? x1 : r->width - 1;
    if (end - begin >= 8) {
        compute_inner_cells(r, begin, end);
    } else {
        for (int32_t x = begin; x < end; ++x) r->out[x] = compute_inner_cell(r, x);
    }
    if (x1 == r->width && x1 - 1 > 0) {  // the last column, unless it is column 0
        r->out[x1 - 1] = compute_edge_cell(r, x1 - 1);
    }
}

#else

// Other processors: the portable loop stands in, and the step never asks
// for this one.
int has_avx2() {
    return 0;
}

void compute_segment_avx2(const step_row* r, int32_t x0, int32_t x1) {
    compute_segment_portable(r, x0, x1);
}

#endif
