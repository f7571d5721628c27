// The random first generation of --random: a centred region filled from
// SplitMix64, the same soup for a seed on every machine.
#pragma once

#include <cstdint>

#include "driver/space_info.h"

// One output of SplitMix64: advances state and returns z.
uint64_t next_splitmix64(uint64_t* state);

// The threshold of a density p (0 to 1): p x 2^53 in double precision,
// truncated. A cell is nonzero when the top 53 bits of z are below it.
uint64_t find_fill_threshold(double density);

// Called instead of init_cell. Sets both planes of cells to 0, then fills
// the region of region_width x region_height cells whose top-left cell is
// at ((W - w) / 2, (H - h) / 2) in the current plane: in row order, each
// cell takes the next z; it becomes 1 + (z & 7) when (z >> 11) is below the
// threshold of density, 0 otherwise. The region must fit the space.
void fill_random_region(const space_info* info, int32_t* cells, int32_t region_width,
                        int32_t region_height, double density, uint64_t seed);
