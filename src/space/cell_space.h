// The cell space: two planes of space_width x space_height states on a
// torus, at elements current_plane and next_plane of one array, row by row.
// simulate_cell (step.cpp) computes one synchronous generation through the
// rule table, redraws the cells that changed and exchanges the planes.
// allocate_cell_arrays (cell_arrays.cpp) gets the arrays once at start-up.
#pragma once

#include <cstdint>

#include "driver/space_info.h"

// Called once at start-up, after the command line. Allocates cells and
// scan_buffer, 2 x W x H signed 32-bit values each, uninitialised, and sets
// current_plane to 0 and next_plane to W x H. When the arrays cannot be had,
// or W x H does not fit a plane index, it writes one message and ends the
// process with status 1.
void allocate_cell_arrays(space_info* info, int32_t** cells, int32_t** scan_buffer);

// Called once a generation by the main loop. Computes the next generation
// from the plane at current_plane into the plane at next_plane through the
// completed rule_table; when display_on is 1 and scan_on is 0 fills the
// block of each changed cell in its new state's colour, after all next
// states are computed; then exchanges current_plane and next_plane. The
// plane at next_plane then holds the previous generation. Allocates nothing.
void simulate_cell(space_info* info, int32_t* cells, const int32_t* rule_table);
