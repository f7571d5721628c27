// The step memory: what the transition step carries from one generation to
// the next (which tiles changed, the table copy), in storage that its
// caller owns. allocate_cell_arrays (cell_space.h) sets one up for the
// program; tests, benchmarks and other front ends may own theirs.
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
    int32_t* dirty_columns;  // scratch: the tile columns of one tile row being worked on
};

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
