// The AVX2 inner loop of the step. The situations of sixteen cells at a
// time are read as base-9 numbers in one vector register of 16-bit lanes
// (the largest, 59048, fits); a block of such indices goes through a small
// buffer, and the look-ups are then plain byte loads from the compact
// table, each stored as the cell's state. (The processor's gather
// instruction would do the look-ups in one, but on the machines measured
// it is slower than plain loads.) Neighbouring dirty tiles of a row make
// one run, so a busy row is one loop.
//
// Compiled for AVX2 by its target attribute only, so the rest of the
// program runs on any x86-64; step.cpp calls it only when has_avx2() says
// the processor has it.
#include <cstring>

#include "space/step_history.h"
#include "space/step_rows.h"

#if defined(__x86_64__)

#include <immintrin.h>

int has_avx2() {
    return __builtin_cpu_supports("avx2") ? 1 : 0;
}

void finish_streaming() {
    _mm_sfence();
}

namespace {

// Cells a vector step of the loop takes.
constexpr int32_t CHUNK = 16;

// The row's pointers held in registers for the loop: stores into the next
// plane could otherwise, for all the compiler knows, change them.
struct row_pointers {
    const int32_t* above;
    const int32_t* row;
    const int32_t* below;
    int32_t* out;
    const uint8_t* table;
};

__attribute__((target("avx2"))) inline __m256i load_eight(const int32_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// The sixteen states from at on, as 16-bit lanes in the order that
// packus leaves them: cells 0-3, 8-11 in the low half, 4-7, 12-15 in the
// high half. Every lane of an index is built the same way, so the order is
// put right once, on the finished indices.
__attribute__((target("avx2"))) inline __m256i load_sixteen(const int32_t* at) {
    return _mm256_packus_epi32(load_eight(at), load_eight(at + 8));
}

// The weights of the top, right and bottom neighbour in a situation's
// index (the cell's own is 6561, the left one's 1). Kept in registers and
// hidden from the compiler, which would otherwise turn each multiplication
// into several shifts and additions.
struct index_weights {
    __m256i cell, top, right, bottom;
};

__attribute__((target("avx2"))) inline index_weights make_weights() {
    index_weights w{_mm256_set1_epi16(6561), _mm256_set1_epi16(729), _mm256_set1_epi16(81),
                    _mm256_set1_epi16(9)};
    asm("" : "+x"(w.cell), "+x"(w.top), "+x"(w.right), "+x"(w.bottom));
    return w;
}

// The table indices of cells [x, x + CHUNK), all away from the first and
// last column, stored at indices.
__attribute__((target("avx2"))) inline void index_chunk(const row_pointers& p, const index_weights& w,
                                                        int32_t x, uint16_t* indices) {
    const int32_t* row = p.row + x;
    __m256i index = _mm256_mullo_epi16(load_sixteen(row), w.cell);
    index = _mm256_add_epi16(index, _mm256_mullo_epi16(load_sixteen(p.above + x), w.top));
    index = _mm256_add_epi16(index, _mm256_mullo_epi16(load_sixteen(row + 1), w.right));
    index = _mm256_add_epi16(index, _mm256_mullo_epi16(load_sixteen(p.below + x), w.bottom));
    index = _mm256_add_epi16(index, load_sixteen(row - 1));
    index = _mm256_permute4x64_epi64(index, 0xD8);  // cells 0-15 in order
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(indices), index);
}

template <int streaming>
__attribute__((target("avx2"))) inline void put_state(int32_t* at, int32_t state) {
    if (streaming) {
        _mm_stream_si32(at, state);
    } else {
        *at = state;
    }
}

// Cells a block of the loop takes: its indices first, then its look-ups.
constexpr int32_t BLOCK = 128;

// The next states of the count cells from x on (count from CHUNK to
// BLOCK), all away from the first and last column. With streaming 1 they
// are written past the caches.
template <int streaming>
__attribute__((target("avx2"))) inline void compute_block(const row_pointers& p, const index_weights& w, int32_t x,
                                                          int32_t count) {
    alignas(32) uint16_t indices[BLOCK];
    for (int32_t k = 0;; k += CHUNK) {
        if (k > count - CHUNK) k = count - CHUNK;
        index_chunk(p, w, x + k, indices + k);
        if (k == count - CHUNK) break;
    }
    // Through memory on purpose: the compiler would otherwise move the
    // indices lane by lane into plain registers, two operations each where
    // one plain load does.
    asm("" : "+m"(indices));
    int32_t* out = p.out + x;
    int32_t k = 0;
    for (; k + CHUNK <= count; k += CHUNK) {
#pragma GCC unroll 8
        for (int32_t j = 0; j < CHUNK; j += 2) {
            uint32_t two;
            std::memcpy(&two, indices + k + j, sizeof two);
            put_state<streaming>(out + k + j, p.table[two & 0xFFFF]);
            put_state<streaming>(out + k + j + 1, p.table[two >> 16]);
        }
    }
    for (; k < count; ++k) put_state<streaming>(out + k, p.table[indices[k]]);
}

// Asks for the count cells from at on, one cache line in CHUNK cells, to
// be brought in: with planes larger than the caches, the row that the next
// row takes as its bottom neighbour otherwise arrives only when it is read
// (some 5 % of a busy 4096 x 4096 step on the machine measured); with
// planes that fit, the requests cost next to nothing.
__attribute__((target("avx2"))) inline void fetch_ahead(const int32_t* at, int32_t count) {
    for (int32_t k = 0; k < count; k += CHUNK) _mm_prefetch(reinterpret_cast<const char*>(at + k), _MM_HINT_T0);
}

// Cells [x0, x1) one at a time; the first and last column take their
// neighbours across the edges.
inline void compute_cells(const step_row* r, int32_t x0, int32_t x1) {
    for (int32_t x = x0; x < x1; ++x) {
        r->out[x] = x == 0 || x == r->width - 1 ? compute_edge_cell(r, x) : compute_inner_cell(r, x);
    }
}

// Cells [x0, x1) of the row: the inner ones in whole chunks, the last one
// moved back to the end (the cells it covers twice get the same state
// twice); fewer inner cells than a chunk, and the first and last column,
// one at a time.
template <int streaming>
__attribute__((target("avx2"))) void compute_run(const step_row* r, int32_t x0, int32_t x1) {
    const row_pointers p{r->above, r->row, r->below, r->out, r->rule_table};
    const index_weights w = make_weights();
    int32_t begin = x0 > 1 ? x0 : 1;
    int32_t end = x1 < r->width - 1 ? x1 : r->width - 1;
    if (end - begin < CHUNK) {
        compute_cells(r, x0, x1);
        return;
    }
    if (x0 == 0) compute_cells(r, 0, 1);
    // The first block ends where the row's cells reach a 32-byte boundary:
    // the vector loads of the later blocks then do not straddle cache lines
    // (those of the row itself, and those above and below it when a row is
    // a multiple of 8 cells long), which on the machines measured costs
    // some 10 % of a busy step.
    int32_t misaligned = static_cast<int32_t>(reinterpret_cast<uintptr_t>(r->row + begin) % 32 / sizeof(int32_t));
    for (int32_t x = begin, count = BLOCK - misaligned; x < end; x += count, count = BLOCK) {
        if (count > end - x) count = end - x;
        if (count < CHUNK) {  // a short last block takes cells of the one before again
            x = end - CHUNK;
            count = CHUNK;
        }
        fetch_ahead(r->ahead + x, count);
        compute_block<streaming>(p, w, x, count);
    }
    if (x1 == r->width) compute_cells(r, x1 - 1, x1);
}

}  // namespace

void compute_row_tiles_avx2(const step_row* r, const int32_t* columns, int32_t count) {
    // Neighbouring tiles make one run, so a busy row goes in one.
    for (int32_t i = 0; i < count;) {
        int32_t j = i + 1;
        while (j < count && columns[j] == columns[j - 1] + 1) ++j;
        int32_t x0 = columns[i] * TILE_WIDTH;
        int32_t x1 = columns[j - 1] * TILE_WIDTH + TILE_WIDTH < r->width ? columns[j - 1] * TILE_WIDTH + TILE_WIDTH : r->width;
        if (r->streaming) {
            compute_run<1>(r, x0, x1);
        } else {
            compute_run<0>(r, x0, x1);
        }
        i = j;
    }
}

__attribute__((target("avx2"))) int32_t differs_avx2(const int32_t* a, const int32_t* b, int32_t count) {
    int32_t k = 0;
    __m256i difference = _mm256_setzero_si256();
    for (; k + 8 <= count; k += 8) difference = _mm256_or_si256(difference, _mm256_xor_si256(load_eight(a + k), load_eight(b + k)));
    int32_t rest = 0;
    for (; k < count; ++k) rest |= a[k] ^ b[k];
    return rest | !_mm256_testz_si256(difference, difference);
}

#else

// Other processors: the portable loop stands in, and the step never asks
// for this one.
int has_avx2() {
    return 0;
}

void finish_streaming() {}

void compute_row_tiles_avx2(const step_row* r, const int32_t* columns, int32_t count) {
    compute_row_tiles_portable(r, columns, count);
}

int32_t differs_avx2(const int32_t* a, const int32_t* b, int32_t count) {
    return differs_portable(a, b, count);
}

#endif
