// The engine's record of a run: a torus of space_width x space_height
// cells in two planes (at elements current_plane and next_plane of one
// array, row by row), the completed rule table, the step's memory, the
// team of threads that shares a step, and the storage of the ring marks.
// open_cell_space (cell_arrays.cpp) allocates all of it once;
// close_cell_space frees all of it. Every front end owns its records this
// way and passes them by address.
//
// compute_generation (step.cpp) computes one synchronous generation through
// the rule table and records which tiles changed; exchange_planes makes it
// current. Start reading at open_cell_space.
#pragma once

#include <cstddef>
#include <cstdint>

#include "space/cell_state.h"
#include "space/step_memory.h"
#include "system/engine_error.h"

struct step_team;

struct cell_space {
    int32_t space_width;    // cells in a row
    int32_t space_height;   // rows
    int32_t current_plane;  // first element of the current generation in cells
    int32_t next_plane;     // first element of the other plane
    cell_state* cells;      // the two planes
    int32_t* ring_marks;    // the ring marks' storage: two planes of W x H (marks, then work)
    int32_t* rule_table;    // NUM_SITUATIONS entries, completed once the rules are read
    step_memory memory;     // the step's, laid out in memory_storage
    void* memory_storage;
    step_team* team;        // the step's threads
};

// A record of width x height cells with every array absent, planes at 0
// and W x H (0 when that does not fit 32 bits): for tests and tools that
// bring arrays of their own to the functions below.
cell_space make_cell_space_size(int32_t width, int32_t height);

// Called once by a front end before anything else of the engine: a space
// of width x height cells with both planes 0, a rule table with every
// entry 0 (load_space_rules fills it), fresh step memory, ring-mark
// storage and a team of threads threads (at least 1). Returns the record,
// or null with error filled in when any of it cannot be had: "Not enough
// memory for a space of W x H cells.\n" when the arrays do not fit memory
// or W x H does not fit a plane index, the team's message when its
// threads cannot be started. Nothing is left allocated on failure.
cell_space* open_cell_space(int32_t width, int32_t height, int32_t threads, engine_error* error);

// Called by a front end that lets its caller choose the threads of each
// step: the team of space becomes one of threads threads (at least 1),
// started afresh unless it has that many already. Returns 1, or 0 with
// error filled in when the threads cannot be started; space then keeps a
// team of one thread, which needs none.
int set_cell_space_threads(cell_space* space, int32_t threads, engine_error* error);

// Frees all that open_cell_space allocated, the team's threads ended;
// null is allowed.
void close_cell_space(cell_space* space);

// Called once a generation by every front end, between the steps. Computes
// the next generation from the plane at current_plane into the plane at
// next_plane through the completed rule_table, and records in memory which
// tiles changed (step_tiles.h; the cells of a tile whose flag is clear are
// the same in both planes). Draws nothing and does not exchange the planes,
// so that a front end can compare the two before exchange_planes. Allocates
// nothing. The table is read only at the first step after memory was set
// up or forgotten: it must not change between steps without
// forget_step_memory, and neither may cells.
void compute_generation(const cell_space* info, cell_state* cells, const int32_t* rule_table,
                        step_memory* memory);

// Makes the computed generation current: exchanges current_plane and
// next_plane, so that the plane at next_plane holds the generation before.
void exchange_planes(cell_space* info);

// One generation without drawing: compute_generation, then exchange_planes.
void step_generation(cell_space* info, cell_state* cells, const int32_t* rule_table, step_memory* memory);

// One generation of the whole record on its team: compute_generation on
// the team's threads (step_team.h), then exchange_planes.
void step_cell_space(cell_space* space);
