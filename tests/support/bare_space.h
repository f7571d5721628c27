// The settings of a bare space for the tests and benchmarks that drive the
// step or the scan directly, without the command line: every setting at
// its start value but the size, the planes laid out as start-up lays them
// out, and drawing off.
#pragma once

#include <cstdint>

#include "driver/space_info.h"

// A width x height space with current_plane 0 and next_plane W x H (0 when
// that does not fit 32 bits: such a space is for the allocation's refusal
// only), display_on 0 and every other setting at its start value.
space_info make_bare_space_info(int32_t width, int32_t height);
