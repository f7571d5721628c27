// The portable loop of the plane hashes, and the choice of the loop.
#include "space/plane_hash_rows.h"

namespace {

// The portable sums.
void add_run(const uint8_t* now, const uint8_t* before, int32_t length, const hash_tables* tables, int32_t first,
             const uint32_t keys[4], uint32_t sums[4]) {
    uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    for (int32_t x = 0; x < length; ++x) {
        // The subtraction wraps modulo 2^32: a cell going from 3 to 1 gives 2^32 - 2, which
        // multiplies as -2, so a falling state takes its weight off the sums.
        const uint32_t d = static_cast<uint32_t>(now[x]) - static_cast<uint32_t>(before[x]);
        if (d == 0) continue;
        s0 += (tables->words[0][first + x] ^ keys[0]) * d;
        s1 += (tables->words[1][first + x] ^ keys[1]) * d;
        s2 += (tables->words[2][first + x] ^ keys[2]) * d;
        s3 += (tables->words[3][first + x] ^ keys[3]) * d;
    }
    // Added to what the caller already has, since one set of sums gathers many runs and blocks.
    sums[0] += s0;
    sums[1] += s1;
    sums[2] += s2;
    sums[3] += s3;
}

}  // namespace

void add_hash_run_portable(const uint8_t* now, const uint8_t* before, int32_t length,
                                 const hash_tables* tables, int32_t first, const uint32_t keys[4], uint32_t sums[4]) {
    add_run(now, before, length, tables, first, keys, sums);
}

void add_hash_run(const uint8_t* now, const uint8_t* before, int32_t length, const hash_tables* tables,
                        int32_t first, const uint32_t keys[4], uint32_t sums[4]) {
#if defined(__x86_64__)
    // The processor is asked once, at the first call; the initialisation of a local static is safe
    // when several team threads arrive together.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    // A few cells are summed faster than a vector is set up.
    if (avx2 && length >= 16) {
        // Either loop gives the same sums, as addition modulo 2^32 does not depend on order.
        add_hash_run_avx2(now, before, length, tables, first, keys, sums);
        return;
    }
#endif
    add_hash_run_portable(now, before, length, tables, first, keys, sums);
}
