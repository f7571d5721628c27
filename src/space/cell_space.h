// The cell space: two planes of space_width x space_height states on a
// torus, at elements current_plane and next_plane of one array, row by row.
// simulate_cell (step.cpp) computes one synchronous generation through the
// rule table, redraws the cells that changed and exchanges the planes.
// allocate_cell_arrays (cell_arrays.cpp) gets the arrays and the step's
// memory once at start-up; the caller keeps all three for the whole run.
#pragma once

#include <cstddef>
#include <cstdint>

#include "driver/space_info.h"

// What the step carries from one call to the next, owned by the caller
// beside cells: which tiles of the space changed in the last step (a tile
// where nothing changed, and nothing beside it, keeps its states and is not
// computed again) and the rule table as one byte an entry. It belongs to
// one cells array and one completed rule table; its storage is laid out
// once, for one space size, and never grows.
struct step_memory {
    int32_t tiles_across;    // the tile grid that the flags are laid out for
    int32_t tiles_down;
    int32_t fresh;           // 1: the next step computes every tile and copies the table first
    uint8_t* rule_bytes;     // the table copy, COMPACT_TABLE_SIZE bytes (step_rows.h)
    uint8_t* changed;        // per tile: a cell of it changed in the last step
    uint8_t* dirty;          // per tile: to be computed in this step
    int32_t* dirty_columns;  // the tile columns of one band that are computed
};

// Called once at start-up, after the command line. Allocates cells and
// scan_buffer, 2 x W x H signed 32-bit values each, uninitialised, and the
// storage of memory, which it sets up fresh; sets current_plane to 0 and
// next_plane to W x H. When any of them cannot be had, or W x H does not
// fit a plane index, it writes one message and ends the process with
// status 1.
void allocate_cell_arrays(space_info* info, int32_t** cells, int32_t** scan_buffer,
                          step_memory* memory);

// The bytes of storage that a step memory for the space of info needs
// (any alignment will do). For callers that own the storage themselves.
size_t count_step_memory_bytes(const space_info* info);

// Lays memory out in storage, count_step_memory_bytes(info) bytes that the
// caller keeps as long as the memory is used, and makes it fresh.
void set_up_step_memory(const space_info* info, step_memory* memory, void* storage);

// Called by anything that writes cells between two steps, or gives the
// table other entries: the next step computes every tile and copies the
// table again.
void forget_step_memory(step_memory* memory);

// Called once a generation by the main loop. Computes the next generation
// from the plane at current_plane into the plane at next_plane through the
// completed rule_table; when display_on is 1 and scan_on is 0 fills the
// block of each changed cell in its new state's colour, after all next
// states are computed; then exchanges current_plane and next_plane. The
// plane at next_plane then holds the previous generation. Allocates
// nothing. The table is read only at the first step after memory was set
// up or forgotten: it must not change between steps without
// forget_step_memory, and neither must cells.
void simulate_cell(space_info* info, int32_t* cells, const int32_t* rule_table,
                   step_memory* memory);
