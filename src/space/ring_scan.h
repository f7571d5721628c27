// Ring highlighting: finds the closed rings of cells in states 2 and 3 (every
// cell of the group has exactly two such neighbours on the torus) and draws
// the space with them in the colour of state 6.
#pragma once

#include <cstdint>

#include "driver/space_info.h"

constexpr int32_t RING_MARK = 10;  // outside the states 0 to 8

// Called after a step while drawing and ring highlighting are both on, and by
// the keys "v", "x" and the save command. Computes the final ring marks into
// scan_buffer (both planes end up holding them) from the plane at
// current_plane of cells, then, when display_on and scan_on are both 1,
// draws every cell: a ring cell in the colour of state 6, another non-empty
// cell in its own colour, a cell that is 0 now but was not 0 in the plane at
// next_plane in the colour of state 0. Changes neither plane of cells.
void scan(space_info* info, const int32_t* cells, int32_t* scan_buffer);
