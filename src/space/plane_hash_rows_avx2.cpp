// The AVX2 loop of the plane hashes: eight cells at a time, the four
// weighted sums in four vectors of eight 32-bit lanes. Compiled for any
// x86-64; add_hash_run calls it only where the processor has AVX2.
#include "space/plane_hash_rows.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace {

__attribute__((target("avx2"))) uint32_t add_lanes(__m256i v) {
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(s));
}

// The four sums of length cells whose changes the loader gives, eight a
// step (load(x) returns the changes of cells x .. x + 7 as 32-bit lanes).
template <typename loader>
__attribute__((target("avx2"))) inline int32_t add_eights(loader load, int32_t length, const hash_tables* tables,
                                                        int32_t first, const uint32_t keys[4], uint32_t sums[4]) {
    __m256i acc[4], key[4];
    for (int k = 0; k < 4; ++k) {
        acc[k] = _mm256_setzero_si256();
        key[k] = _mm256_set1_epi32(static_cast<int32_t>(keys[k]));
    }
    int32_t x = 0;
    for (; x + 8 <= length; x += 8) {
        const __m256i d = load(x);
        for (int k = 0; k < 4; ++k) {
            const __m256i w = _mm256_xor_si256(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tables->words[k] + first + x)), key[k]);
            acc[k] = _mm256_add_epi32(acc[k], _mm256_mullo_epi32(w, d));
        }
    }
    for (int k = 0; k < 4; ++k) sums[k] += add_lanes(acc[k]);
    return x;
}

}  // namespace

__attribute__((target("avx2"))) void add_hash_run_avx2(const uint8_t* now, const uint8_t* before,
                                                             int32_t length, const hash_tables* tables, int32_t first,
                                                             const uint32_t keys[4], uint32_t sums[4]) {
    auto load = [&](int32_t x) __attribute__((target("avx2"))) {
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(now + x));
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(before + x));
        return _mm256_sub_epi32(_mm256_cvtepu8_epi32(a), _mm256_cvtepu8_epi32(b));
    };
    const int32_t x = add_eights(load, length, tables, first, keys, sums);
    add_hash_run_portable(now + x, before + x, length - x, tables, first + x, keys, sums);
}

#else

void add_hash_run_avx2(const uint8_t* now, const uint8_t* before, int32_t length, const hash_tables* tables,
                             int32_t first, const uint32_t keys[4], uint32_t sums[4]) {
    add_hash_run_portable(now, before, length, tables, first, keys, sums);
}

#endif
