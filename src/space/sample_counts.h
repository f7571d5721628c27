// What a sample records: the count of every state, the cells that changed
// in the last step, and, with --rings, the cells ring highlighting marks
// and the groups they form (space/ring_groups.h). The counting reads the
// engine's planes and marks; it allocates nothing once its ring storage is
// set up.
#pragma once

#include <cstdint>

#include "space/cell_space.h"
#include "rules/rule_table.h"
#include "space/step_memory.h"

struct sample_counts {
    int64_t generation;
    int64_t changed;
    int64_t states[NUM_STATES];
    int64_t rings;       // with --rings only
    int64_t ring_cells;
    int64_t cycle_start;   // once a cycle was found (--find-cycles, --until-cycle):
    int64_t cycle_period;  // its first generation and period; 0: none found
};

// Counts the states of the plane at current_plane into counts->states.
void count_states(const cell_space* info, const cell_state* cells, sample_counts* counts);

// Called right after a step and its exchange_planes: the cells where the
// plane at current_plane differs from the one at next_plane (the
// generation before). Looks only at the tiles that memory says changed.
int64_t count_changed_cells(const cell_space* info, const cell_state* cells, const step_memory* memory);

// Called right after a step and its exchange_planes, with counts holding
// the states of the generation before: the same as count_changed_cells
// into counts->changed, with counts->states moved on to the current
// generation by the cells that changed. For runs that sample every
// generation, where this replaces a count of the whole plane.
void count_changes(const cell_space* info, const cell_state* cells, const step_memory* memory,
                   sample_counts* counts);
