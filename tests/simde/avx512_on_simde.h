// The AVX-512 intrinsics for the second build of the AVX-512 loops that the
// tests run on any processor (tests/simde/CMakeLists.txt force-includes
// this header into them): SIMDe's portable implementations under the
// intrinsics' own names, and, lane by lane as Intel documents them, the
// few that the loops use and Debian's SIMDe lacks or gets undefined. A masked load reads
// only its lanes and a masked store writes only its lanes, as the
// processor does, so that AddressSanitizer sees a lane that reaches past
// an array exactly where the real instruction would fault or overwrite.
// The loops see KESSARIN_AVX512_ON_SIMDE and leave out <immintrin.h> and
// their target attributes (which would let the compiler emit AVX-512 of
// its own in them).
#pragma once

#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/x86/avx512.h>

#include <cstdint>
#include <cstring>

#define KESSARIN_AVX512_ON_SIMDE 1

// GCC's own types for the masks (SIMDe names only its simde__mmask*); the
// same typedefs again where <immintrin.h> came in after all.
typedef unsigned short __mmask16;
typedef unsigned int __mmask32;
typedef unsigned long long __mmask64;

namespace avx512_on_simde {

template <typename Lane, typename Vector>
inline void lanes_of(Vector v, Lane* lanes) {
    static_assert(sizeof(Vector) % sizeof(Lane) == 0);
    std::memcpy(lanes, &v, sizeof v);
}

template <typename Vector, typename Lane>
inline Vector vector_of(const Lane* lanes) {
    Vector v;
    std::memcpy(&v, lanes, sizeof v);
    return v;
}

// Lane k of a: zero-extended bytes to 16-bit lanes.
inline simde__m512i cvtepu8_epi16(simde__m256i a) {
    uint8_t in[32];
    uint16_t out[32];
    lanes_of(a, in);
    for (int k = 0; k < 32; ++k) out[k] = in[k];
    return vector_of<simde__m512i>(out);
}

inline uint64_t cmpneq_epu8_mask(simde__m512i a, simde__m512i b) {
    uint8_t x[64], y[64];
    lanes_of(a, x);
    lanes_of(b, y);
    uint64_t mask = 0;
    for (int k = 0; k < 64; ++k) mask |= static_cast<uint64_t>(x[k] != y[k]) << k;
    return mask;
}

inline uint16_t mask_cmpneq_epi32_mask(uint16_t k1, simde__m512i a, simde__m512i b) {
    int32_t x[16], y[16];
    lanes_of(a, x);
    lanes_of(b, y);
    unsigned mask = 0;
    for (int k = 0; k < 16; ++k) mask |= static_cast<unsigned>((k1 >> k & 1) != 0 && x[k] != y[k]) << k;
    return static_cast<uint16_t>(mask);
}

// The sums of lanes of unsigned type lane, wrapping as the instructions
// do. SIMDe adds them as signed values, which overflow for the table
// indices above 32767 (16-bit lanes) and for bytes that are no state (a
// plane may hold any byte): undefined in C++, and stopped by the
// sanitizers' builds.
template <typename lane>
inline simde__m512i add_wrapping(simde__m512i a, simde__m512i b) {
    constexpr int LANES = 64 / sizeof(lane);
    lane x[LANES], y[LANES];
    lanes_of(a, x);
    lanes_of(b, y);
    for (int k = 0; k < LANES; ++k) x[k] = static_cast<lane>(x[k] + y[k]);
    return vector_of<simde__m512i>(x);
}

inline simde__m512i add_epi16(simde__m512i a, simde__m512i b) {
    return add_wrapping<uint16_t>(a, b);
}

inline simde__m512i add_epi8(simde__m512i a, simde__m512i b) {
    return add_wrapping<uint8_t>(a, b);
}

// Lanes not in k are zero and their memory is not read.
inline simde__m512i maskz_loadu_epi32(uint16_t k, const void* at) {
    int32_t out[16] = {};
    for (int j = 0; j < 16; ++j) {
        if ((k >> j & 1) != 0) std::memcpy(&out[j], static_cast<const char*>(at) + 4 * j, 4);
    }
    return vector_of<simde__m512i>(out);
}

inline simde__m128i maskz_loadu_epi8(uint16_t k, const void* at) {
    uint8_t out[16] = {};
    for (int j = 0; j < 16; ++j) {
        if ((k >> j & 1) != 0) out[j] = static_cast<const uint8_t*>(at)[j];
    }
    return vector_of<simde__m128i>(out);
}

// The same for the 32 and 64 bytes of the wider vectors.
template <typename Vector>
inline Vector maskz_loadu_bytes(uint64_t k, const void* at) {
    uint8_t out[sizeof(Vector)] = {};
    for (unsigned j = 0; j < sizeof(Vector); ++j) {
        if ((k >> j & 1) != 0) out[j] = static_cast<const uint8_t*>(at)[j];
    }
    return vector_of<Vector>(out);
}

// The bytes in k1 that differ.
template <typename Vector>
inline uint64_t mask_cmpneq_bytes(uint64_t k1, Vector a, Vector b) {
    uint8_t x[sizeof(Vector)], y[sizeof(Vector)];
    lanes_of(a, x);
    lanes_of(b, y);
    uint64_t mask = 0;
    for (unsigned j = 0; j < sizeof(Vector); ++j) mask |= static_cast<uint64_t>((k1 >> j & 1) != 0 && x[j] != y[j]) << j;
    return mask;
}

// The low byte of each 32-bit lane in k, zero elsewhere.
inline simde__m128i maskz_cvtepi32_epi8(uint16_t k, simde__m512i a) {
    int32_t in[16];
    uint8_t out[16] = {};
    lanes_of(a, in);
    for (int j = 0; j < 16; ++j) {
        if ((k >> j & 1) != 0) out[j] = static_cast<uint8_t>(in[j]);
    }
    return vector_of<simde__m128i>(out);
}

// Only the bytes in k are written.
template <typename Vector>
inline void mask_storeu_epi8(void* at, uint64_t k, Vector a) {
    uint8_t in[sizeof(Vector)];
    lanes_of(a, in);
    for (unsigned j = 0; j < sizeof(Vector); ++j) {
        if ((k >> j & 1) != 0) static_cast<uint8_t*>(at)[j] = in[j];
    }
}

}  // namespace avx512_on_simde

#undef _mm512_add_epi16
#define _mm512_add_epi16(a, b) avx512_on_simde::add_epi16((a), (b))
#undef _mm512_add_epi8
#define _mm512_add_epi8(a, b) avx512_on_simde::add_epi8((a), (b))
// SIMDe's aliases take two of the three arguments.
#undef _mm_mask_cmpneq_epi8_mask
#define _mm_mask_cmpneq_epi8_mask(k, a, b) simde_mm_mask_cmpneq_epi8_mask((k), (a), (b))
#undef _mm256_mask_cmpneq_epi8_mask
#define _mm256_mask_cmpneq_epi8_mask(k, a, b) simde_mm256_mask_cmpneq_epi8_mask((k), (a), (b))

// Each name only where this SIMDe does not give it already.
#ifndef _mm512_cvtepu8_epi16
#define _mm512_cvtepu8_epi16(a) avx512_on_simde::cvtepu8_epi16(a)
#endif
#ifndef _mm512_cmpneq_epu8_mask
#define _mm512_cmpneq_epu8_mask(a, b) avx512_on_simde::cmpneq_epu8_mask((a), (b))
#endif
#ifndef _mm512_mask_cmpneq_epi32_mask
#define _mm512_mask_cmpneq_epi32_mask(k, a, b) avx512_on_simde::mask_cmpneq_epi32_mask((k), (a), (b))
#endif
#ifndef _mm512_maskz_loadu_epi32
#define _mm512_maskz_loadu_epi32(k, at) avx512_on_simde::maskz_loadu_epi32((k), (at))
#endif
#ifndef _mm_maskz_loadu_epi8
#define _mm_maskz_loadu_epi8(k, at) avx512_on_simde::maskz_loadu_epi8((k), (at))
#endif
#ifndef _mm512_maskz_cvtepi32_epi8
#define _mm512_maskz_cvtepi32_epi8(k, a) avx512_on_simde::maskz_cvtepi32_epi8((k), (a))
#endif
#ifndef _mm_mask_storeu_epi8
#define _mm_mask_storeu_epi8(at, k, a) avx512_on_simde::mask_storeu_epi8<simde__m128i>((at), (k), (a))
#endif
#ifndef _mm256_maskz_loadu_epi8
#define _mm256_maskz_loadu_epi8(k, at) avx512_on_simde::maskz_loadu_bytes<simde__m256i>((k), (at))
#endif
#ifndef _mm512_maskz_loadu_epi8
#define _mm512_maskz_loadu_epi8(k, at) avx512_on_simde::maskz_loadu_bytes<simde__m512i>((k), (at))
#endif
#ifndef _mm512_mask_cmpneq_epi8_mask
#define _mm512_mask_cmpneq_epi8_mask(k, a, b) avx512_on_simde::mask_cmpneq_bytes<simde__m512i>((k), (a), (b))
#endif
#ifndef _mm512_mask_storeu_epi8
#define _mm512_mask_storeu_epi8(at, k, a) avx512_on_simde::mask_storeu_epi8<simde__m512i>((at), (k), (a))
#endif
#ifndef _mm256_mask_storeu_epi8
#define _mm256_mask_storeu_epi8(at, k, a) avx512_on_simde::mask_storeu_epi8<simde__m256i>((at), (k), (a))
#endif
