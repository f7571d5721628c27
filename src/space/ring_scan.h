// Ring highlighting: finds the closed rings of cells in states 2 and 3 (every
// cell of the group has exactly two such neighbours on the torus). The
// display draws them in the colour of state 6.
#pragma once

#include <cstdint>

#include "driver/space_info.h"

constexpr int32_t RING_MARK = 10;  // outside the states 0 to 8

// Called by scan (display/step_drawing.h) and by any front end that
// counts rings. Computes the final ring marks into scan_buffer (both
// planes end up holding them) from the plane at current_plane of cells: a
// ring cell is RING_MARK, a candidate that dropped out is 2, any other
// cell keeps its state. Changes neither plane of cells and draws nothing.
void compute_ring_marks(const space_info* info, const int32_t* cells, int32_t* scan_buffer);
