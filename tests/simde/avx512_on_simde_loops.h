// The AVX-512 loops as the tests' second build has them (CMakeLists.txt
// beside this file): the same functions as byte_rows.h, tile_spread.h
// and grx_kit.h declare, renamed, running on SIMDe on any processor.
#pragma once

#include <cstdint>

#include "display/graphics_kit/grx_kit.h"
#include "space/byte_rows.h"
#include "space/tile_spread.h"

void compute_byte_span_avx512_simde(const byte_band* band, int32_t x0, int32_t x1);
int32_t find_first_byte_difference_avx512_simde(const uint8_t* a, const uint8_t* b, int32_t count);
int32_t find_last_byte_difference_avx512_simde(const uint8_t* a, const uint8_t* b, int32_t count);
void count_byte_states_avx512_simde(const uint8_t* cells, int64_t count, int64_t counts[NUM_STATES]);
int64_t count_byte_differences_avx512_simde(const uint8_t* a, const uint8_t* b, int64_t count);
int64_t count_byte_changes_avx512_simde(const uint8_t* now, const uint8_t* before, int64_t count,
                                        int64_t net[NUM_STATES]);
uint32_t spread_whole_tile_changes_avx512_simde(const tile_surroundings* s, uint64_t rows[TILE_HEIGHT]);
void draw_block_row_avx512_simde(const grx_block_row* row, int32_t* first, int32_t* last);
