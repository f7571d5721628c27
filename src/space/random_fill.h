// The random first generation (the batch tool's --random): a centred
// region filled from SplitMix64, the same soup for a seed on every machine.
#pragma once

#include <cstdint>

#include "space/cell_space.h"
#include "system/engine_error.h"

// One output of SplitMix64: advances state and returns z.
uint64_t next_splitmix64(uint64_t* state);

// The threshold of a density p (0 to 1): p x 2^53 in double precision,
// truncated. A cell is nonzero when the top 53 bits of z are below it.
uint64_t find_fill_threshold(double density);

// Called instead of place_patterns. Sets both planes of space to 0, then
// fills the region of region_width x region_height cells whose top-left
// cell is at ((W - w) / 2, (H - h) / 2) in the current plane: in row order,
// each cell takes the next z; it becomes 1 + (z & 7) when (z >> 11) is
// below the threshold of density, 0 otherwise; the step memory is
// forgotten. Returns 1, or 0 with error filled in (nothing changed) when
// the region is empty or does not fit the space, or density is not from 0
// to 1.
int fill_random_region(cell_space* space, int32_t region_width, int32_t region_height, double density,
                       uint64_t seed, engine_error* error);
