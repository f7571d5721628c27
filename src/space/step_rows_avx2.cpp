// The AVX2 inner loop of the step. For each stretch of a busy band the
// rows of the current plane are packed to one byte a cell, each row once,
// into a ring of three packed rows (above, at and below the row being
// computed). The situations of sixteen cells at a time are then read from
// the packed rows as base-9 numbers in 16-bit lanes (the largest, 59048,
// fits); a block of such indices goes through a small buffer, and the
// look-ups are plain byte loads from the compact table, each stored as the
// cell's state. (The processor's gather instruction would do the look-ups
// in one, but on the machines measured it is slower than plain loads.)
// Neighbouring dirty tiles of a row make one run, so a busy band is one
// loop.
//
// Compiled for AVX2 by its target attribute only, so the rest of the
// program runs on any x86-64; step.cpp calls it only when has_avx2() says
// the processor has it.
#include <cstddef>
#include <cstring>

#include "space/step_tiles.h"
#include "space/step_rows.h"
#include "space/torus.h"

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

// Cells a block of the loop takes: the row below packed and its indices
// computed first, then its look-ups.
constexpr int32_t BLOCK = 128;

// The widest stretch of a row that one pass takes: three such stretches
// packed to bytes take a tenth of the first-level cache.
constexpr int32_t STRIP = 1024;

// A stretch of up to STRIP cells of one row, packed to one byte a cell
// (the states 0 to 8 fit), the cells at its two ends' torus neighbours at
// either end: the vector loop then needs no column tests, and each row of
// the current plane is read once for the three rows that take it as a
// neighbour.
struct byte_row {
    alignas(16) uint8_t cells[STRIP + 2];
};

__attribute__((target("avx2"))) inline __m128i load_bytes(const uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

__attribute__((target("avx2"))) inline __m128i load_four(const int32_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

__attribute__((target("avx2"))) inline __m256i load_eight(const int32_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// Packs the count cells [x0, x0 + count) of row into packed[1 .. count],
// and their neighbours on the torus, the cells x0 - 1 and x0 + count, into
// packed[0] and packed[count + 1].
__attribute__((target("avx2"))) inline void pack_cells(const int32_t* row, int32_t width, int32_t x0, int32_t count,
                                                       uint8_t* packed) {
    uint8_t* to = packed + 1;
    const int32_t* from = row + x0;
    packed[0] = static_cast<uint8_t>(row[wrap_before(x0, width)]);
    packed[count + 1] = static_cast<uint8_t>(row[wrap_after(x0 + count - 1, width)]);
    if (count < CHUNK) {
        for (int32_t k = 0; k < count; ++k) to[k] = static_cast<uint8_t>(from[k]);
        return;
    }
    for (int32_t k = 0;; k += CHUNK) {
        if (k > count - CHUNK) k = count - CHUNK;  // the last chunk moved back, packing some cells twice
        __m128i low = _mm_packus_epi32(load_four(from + k), load_four(from + k + 4));
        __m128i high = _mm_packus_epi32(load_four(from + k + 8), load_four(from + k + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), _mm_packus_epi16(low, high));
        if (k == count - CHUNK) break;
    }
}

// The constants of the index arithmetic, kept in registers and hidden
// from the compiler, which would otherwise turn the multiplication into
// several shifts and additions.
struct index_weights {
    __m128i nine_one;  // byte pairs (9, 1): multiply-and-add makes a pair (p, q) 9p + q
    __m128i eighty_one;
};

__attribute__((target("avx2"))) inline index_weights make_weights() {
    index_weights w{_mm_set1_epi16(0x0109), _mm_set1_epi16(81)};
    asm("" : "+x"(w.nine_one), "+x"(w.eighty_one));
    return w;
}

// The table indices of the sixteen cells from cell k of a stretch, whose
// rows above, at and below are packed in top, row and bottom (cell k at
// byte k + 1), stored at indices. The index 6561 c + 729 t + 81 r + 9 b + l
// (at most 59048, which fits 16 bits) is built as
// 81 (9 (9 c + t) + r) + (9 b + l): 9 c + t, at most 80, in bytes (a
// shift of the 16-bit lanes by 3 moves no bit across a byte, the states
// being below 16), then both pairs in 16-bit lanes by multiply-and-add of
// byte pairs.
__attribute__((target("avx2"))) inline void index_chunk(const uint8_t* top, const uint8_t* row, const uint8_t* bottom,
                                                        const index_weights& w, int32_t k, uint16_t* indices) {
    __m128i cell = load_bytes(row + k + 1);
    __m128i high = _mm_add_epi8(_mm_add_epi8(_mm_slli_epi16(cell, 3), cell), load_bytes(top + k + 1));
    __m128i right = load_bytes(row + k + 2);
    __m128i below = load_bytes(bottom + k + 1);
    __m128i left = load_bytes(row + k);
    __m128i upper0 = _mm_maddubs_epi16(_mm_unpacklo_epi8(high, right), w.nine_one);
    __m128i upper1 = _mm_maddubs_epi16(_mm_unpackhi_epi8(high, right), w.nine_one);
    __m128i lower0 = _mm_maddubs_epi16(_mm_unpacklo_epi8(below, left), w.nine_one);
    __m128i lower1 = _mm_maddubs_epi16(_mm_unpackhi_epi8(below, left), w.nine_one);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(indices), _mm_add_epi16(_mm_mullo_epi16(upper0, w.eighty_one), lower0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(indices + 8),
                    _mm_add_epi16(_mm_mullo_epi16(upper1, w.eighty_one), lower1));
}

template <int streaming>
__attribute__((target("avx2"))) inline void put_state(int32_t* at, int32_t state) {
    if (streaming) {
        _mm_stream_si32(at, state);
    } else {
        *at = state;
    }
}

// Asks for the count cells from at on, one cache line in 16 cells, to be
// brought in: with planes larger than the caches, a row otherwise arrives
// only when it is packed; with planes that fit, the requests cost next to
// nothing.
__attribute__((target("avx2"))) inline void fetch_ahead(const int32_t* at, int32_t count) {
    for (int32_t k = 0; k < count; k += 16) _mm_prefetch(reinterpret_cast<const char*>(at + k), _MM_HINT_T0);
}

// The source of one stretch of a row: the packed rows above and at it, the
// row below it, packed block by block as the stretch is computed into
// bottom (so that reading the current plane overlaps with computing, which
// on the machine measured saves some 20 % of a busy step against packing
// the whole stretch first), the row after that one, fetched ahead, and
// where the stretch lies in them.
struct stretch_rows {
    const byte_row* top;
    const byte_row* row;
    byte_row* bottom;
    const int32_t* below;
    const int32_t* ahead;
    int32_t width;
    int32_t x0;
};

// The next states of the count cells of a stretch (count up to STRIP),
// stored from out on; with streaming 1 written past the caches. Blocks of
// indices are computed into a small buffer and then looked up (reading
// the indices back at once, a chunk at a time, stalls the processor); the
// last block is moved back to take at least a chunk, and within a block
// the last chunk too (the cells covered twice get the same state twice).
// Fewer cells than a chunk go one at a time.
template <int streaming>
__attribute__((target("avx2"))) void compute_stretch(const stretch_rows& s, const uint8_t* table, int32_t count,
                                                     int32_t* out) {
    const uint8_t* t = s.top->cells;
    const uint8_t* c = s.row->cells;
    uint8_t* b = s.bottom->cells;
    if (count < CHUNK) {
        pack_cells(s.below, s.width, s.x0, count, b);
        for (int32_t k = 0; k < count; ++k) {
            out[k] = table[situation_index(c[k + 1], t[k + 1], c[k + 2], b[k + 1], c[k])];
        }
        return;
    }
    const index_weights w = make_weights();
    alignas(16) uint16_t indices[BLOCK];
    for (int32_t x = 0; x < count; x += BLOCK) {
        int32_t n = count - x < BLOCK ? count - x : BLOCK;
        if (n < CHUNK) {
            x = count - CHUNK;
            n = CHUNK;
        }
        pack_cells(s.below, s.width, s.x0 + x, n, b + x);
        fetch_ahead(s.ahead + s.x0 + x, n);
        for (int32_t k = 0;; k += CHUNK) {
            if (k > n - CHUNK) k = n - CHUNK;
            index_chunk(t, c, b, w, x + k, indices + k);
            if (k == n - CHUNK) break;
        }
        // Through memory on purpose: the compiler would otherwise move the
        // indices lane by lane into plain registers, two operations each
        // where one plain load does.
        asm("" : "+m"(indices));
        int32_t* to = out + x;
        int32_t k = 0;
        for (; k + CHUNK <= n; k += CHUNK) {
#pragma GCC unroll 8
            for (int32_t j = 0; j < CHUNK; j += 2) {
                uint32_t two;
                std::memcpy(&two, indices + k + j, sizeof two);
                put_state<streaming>(to + k + j, table[two & 0xFFFF]);
                put_state<streaming>(to + k + j + 1, table[two >> 16]);
            }
        }
        for (; k < n; ++k) put_state<streaming>(to + k, table[indices[k]]);
    }
}

// Row y of the plane, y taken around the torus (from -1 to height + 1).
const int32_t* row_at(const int32_t* plane, int32_t width, int32_t height, int32_t y) {
    return plane + static_cast<ptrdiff_t>((y % height + height) % height) * width;
}

// The end of the run of neighbouring tile columns that starts at
// columns[i], as the index of the first column after it, with the run's
// cells [x0, x1) of a row width cells wide. A busy row is one run.
int32_t find_run(const int32_t* columns, int32_t count, int32_t i, int32_t width, int32_t* x0, int32_t* x1) {
    int32_t j = i + 1;
    while (j < count && columns[j] == columns[j - 1] + 1) ++j;
    *x0 = columns[i] * TILE_WIDTH;
    *x1 = end_of_tile_column(columns[j - 1], width);
    return j;
}

// The cells [x0, x1) of the rows of a band, stretch by stretch: each row
// of the current plane from the one above the band to the one below it is
// packed once, into a ring of three packed rows.
template <int streaming>
__attribute__((target("avx2"))) void compute_span(const step_band* band, int32_t x0, int32_t x1) {
    const int32_t* plane = band->current;
    int32_t width = band->width;
    int32_t height = band->height;
    int32_t first = band->first_row;
    byte_row rows[3];
    for (int32_t x = x0; x < x1; x += STRIP) {
        int32_t cells = x1 - x < STRIP ? x1 - x : STRIP;
        pack_cells(row_at(plane, width, height, first - 1), width, x, cells, rows[0].cells);
        pack_cells(row_at(plane, width, height, first), width, x, cells, rows[1].cells);
        for (int32_t y = first; y < band->end_row; ++y) {
            int32_t k = y - first;
            stretch_rows s{&rows[k % 3], &rows[(k + 1) % 3], &rows[(k + 2) % 3],
                           row_at(plane, width, height, y + 1), row_at(plane, width, height, y + 2), width, x};
            compute_stretch<streaming>(s, band->rule_table, cells, band->next + static_cast<ptrdiff_t>(y) * width + x);
        }
    }
}

}  // namespace

void compute_band_span_avx2(const step_band* band, int32_t x0, int32_t x1) {
    if (band->streaming) {
        compute_span<1>(band, x0, x1);
    } else {
        compute_span<0>(band, x0, x1);
    }
}

void compute_band_tiles_avx2(const step_band* band, const int32_t* columns, int32_t count) {
    for (int32_t i = 0, x0, x1; i < count;) {
        i = find_run(columns, count, i, band->width, &x0, &x1);
        compute_band_span_avx2(band, x0, x1);
    }
}

// The 8-bit mask of the lanes where the eight states from a and from b
// differ.
__attribute__((target("avx2"))) inline uint32_t find_differing_lanes(const int32_t* a, const int32_t* b) {
    __m256i equal = _mm256_cmpeq_epi32(load_eight(a), load_eight(b));
    return ~static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(equal))) & 0xFFu;
}

__attribute__((target("avx2"))) int32_t find_first_difference_avx2(const int32_t* a, const int32_t* b,
                                                                  int32_t count) {
    int32_t k = 0;
    for (; k + 8 <= count; k += 8) {
        uint32_t lanes = find_differing_lanes(a + k, b + k);
        if (lanes != 0) return k + __builtin_ctz(lanes);
    }
    while (k < count && a[k] == b[k]) ++k;
    return k;
}

__attribute__((target("avx2"))) int32_t find_last_difference_avx2(const int32_t* a, const int32_t* b,
                                                                 int32_t count) {
    int32_t k = count;
    for (; k >= 8; k -= 8) {
        uint32_t lanes = find_differing_lanes(a + k - 8, b + k - 8);
        if (lanes != 0) return k - 8 + 32 - __builtin_clz(lanes);
    }
    while (k > 0 && a[k - 1] == b[k - 1]) --k;
    return k;
}

#else

// Other processors: the portable loop stands in, and the step never asks
// for this one.
int has_avx2() {
    return 0;
}

void finish_streaming() {}

void compute_band_span_avx2(const step_band* band, int32_t x0, int32_t x1) {
    compute_band_span_portable(band, x0, x1);
}

void compute_band_tiles_avx2(const step_band* band, const int32_t* columns, int32_t count) {
    compute_band_tiles_portable(band, columns, count);
}

int32_t find_first_difference_avx2(const int32_t* a, const int32_t* b, int32_t count) {
    return find_first_difference_portable(a, b, count);
}

int32_t find_last_difference_avx2(const int32_t* a, const int32_t* b, int32_t count) {
    return find_last_difference_portable(a, b, count);
}

#endif
