// The loops of the plane hashes (cycle_finder.h): the weighted sums of the
// change of a run of cells, portable and AVX2, chosen at run time. A
// cell's weights are four 32-bit words, each a table entry of its index
// within an aligned block of HASH_BLOCK cells, exclusive-or a key of the
// block; each hash is two of the four sums side by side. Start reading at
// cycle_finder.cpp.
#pragma once

#include <cstdint>

// Cells of a block, whose weights come from one row of the tables.
constexpr int32_t HASH_BLOCK = 1024;

// The tables: four weight words for each index within a block.
struct hash_tables {
    uint32_t words[4][HASH_BLOCK];
};

// Adds to sums[k], modulo 2^32, (now[x] - before[x]) x (words[k][first +
// x] ^ keys[k]) for x in [0, length); first + length <= HASH_BLOCK.
void add_hash_run(const uint8_t* now, const uint8_t* before, int32_t length, const hash_tables* tables,
                        int32_t first, const uint32_t keys[4], uint32_t sums[4]);

// The same on a chosen loop, for the tests.
void add_hash_run_portable(const uint8_t* now, const uint8_t* before, int32_t length,
                                 const hash_tables* tables, int32_t first, const uint32_t keys[4], uint32_t sums[4]);
void add_hash_run_avx2(const uint8_t* now, const uint8_t* before, int32_t length, const hash_tables* tables,
                             int32_t first, const uint32_t keys[4], uint32_t sums[4]);
