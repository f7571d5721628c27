// The cell space: two planes of space_width x space_height states on a
// torus, at elements current_plane and next_plane of one array, row by row.
// compute_generation (step.cpp) computes one synchronous generation through
// the rule table and records which tiles changed; exchange_planes makes it
// current. allocate_cell_arrays (cell_arrays.cpp) gets the arrays and the
// step's memory once at start-up; the caller keeps all three for the whole
// run.
#pragma once

#include <cstddef>
#include <cstdint>

#include "driver/space_info.h"
#include "space/step_memory.h"

// Called once at start-up, after the command line. Allocates cells and
// scan_buffer, 2 x W x H signed 32-bit values each, uninitialised, and the
// storage of memory, which it sets up fresh; sets current_plane to 0 and
// next_plane to W x H. When any of them cannot be had, or W x H does not
// fit a plane index, it writes one message and ends the process with
// status 1.
void allocate_cell_arrays(space_info* info, int32_t** cells, int32_t** scan_buffer,
                          step_memory* memory);

// Called once a generation by every front end, between the steps. Computes
// the next generation from the plane at current_plane into the plane at
// next_plane through the completed rule_table, and records in memory which
// tiles changed (step_tiles.h; the cells of a tile whose flag is clear are
// the same in both planes). Draws nothing and does not exchange the planes,
// so that a front end can compare the two before exchange_planes. Allocates
// nothing. The table is read only at the first step after memory was set
// up or forgotten: it must not change between steps without
// forget_step_memory, and neither may cells.
void compute_generation(const space_info* info, int32_t* cells, const int32_t* rule_table,
                        step_memory* memory);

// Makes the computed generation current: exchanges current_plane and
// next_plane, so that the plane at next_plane holds the generation before.
void exchange_planes(space_info* info);

// One generation without drawing: compute_generation, then exchange_planes.
void step_generation(space_info* info, int32_t* cells, const int32_t* rule_table, step_memory* memory);
