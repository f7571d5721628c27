// The record of a bare space for the tests and benchmarks that drive the
// step or the ring marks directly with arrays of their own: the size, the
// planes laid out as open_cell_space lays them out, every array absent.
#pragma once

#include <cstdint>

#include "space/cell_space.h"

// A width x height space with current_plane 0 and next_plane W x H (0 when
// that does not fit 32 bits: such a space is for the allocation's refusal
// only), and no arrays.
cell_space make_bare_space_info(int32_t width, int32_t height);
