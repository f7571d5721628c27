// One generation of the step as work that threads can share: a pass is
// begun once, then every tile row is computed exactly once, by any thread
// and in any order, then the pass is ended. compute_generation
// (cell_space.h) does all the rows itself; the step team (step_team.h)
// hands them out to its threads. Start reading at step.cpp.
#pragma once

#include <cstdint>

#include "space/cell_space.h"
#include "space/step_memory.h"
#include "space/step_tiles.h"

// What every tile row of one generation reads: the planes, the path, and
// the boxes of the last step (read only during the pass), and where this
// step's boxes go. Tile row ty writes only the next plane's rows of that
// tile row and the entries of row ty in changed, boxes, spans and rows, so tile
// rows can be computed at the same time.
struct step_pass {
    const cell_space* info;
    const cell_state* current;
    cell_state* next;
    step_memory* memory;
    step_path path;
    int32_t fresh;               // 1: every cell is computed
    const tile_box* last_boxes;  // the boxes and row counts of the last step
    const tile_span* last_spans;
    const tile_row_changes* last_rows;
    const uint64_t* last_masks;
    const uint8_t* last_taken_whole;
    tile_box* boxes;             // this step's
    tile_span* spans;
    tile_row_changes* rows;
    uint64_t* masks;
    uint8_t* taken_whole;
    uint64_t generation;          // the generation this step makes (tile_history.h)
    int32_t keeps_history;        // 1: the step writes the tiles' lists
    int32_t replays;              // 1: the tiles' lists reach back far enough for a replay
    const uint64_t* last_replayed;
    uint64_t* replayed;
};

// Called by the first step after the memory was set up or forgotten, and
// by seed_step_memory: copies the completed table into the memory, one
// byte an entry, and clears the padding behind it that the vector loop
// may read.
void copy_rule_bytes(step_memory* memory, const int32_t* rule_table);

// Called once a generation before any tile row: checks that memory
// belongs to the space, copies the table when the memory is fresh, and
// fills pass.
void begin_step_pass(const cell_space* info, cell_state* cells, const int32_t* rule_table,
                     step_memory* memory, step_path path, step_pass* pass);

// Computes the cells of tile row ty that can change and records which
// changed; returns how many of its tiles changed. Allocates nothing.
int32_t compute_tile_row(const step_pass* pass, int32_t ty);

// Called once after every tile row is done, with the sum of what
// compute_tile_row returned: this step's boxes become the last step's.
void end_step_pass(const step_pass* pass, int64_t changed_tiles);
