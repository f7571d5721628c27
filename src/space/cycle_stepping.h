// Stepping a space many generations at a call, skipping what a cycle
// repeats: for a front end that asks for the next N generations (the C
// interface's step, a page's or a notebook's fast-forward) rather than
// sampling each one. Until a cycle is confirmed every generation is
// computed and observed by a cycle finder (cycle_finder.h); once it is,
// N more generations take N mod P steps. Start reading at
// step_skipping_cycles.
#pragma once

#include <cstdint>

#include "space/cell_space.h"
#include "space/cycle_finder.h"
#include "space/step_memory.h"
#include "space/step_team.h"

// What a front end keeps beside its space for stepping with cycles
// skipped: the finder and the current generation's hash, and the
// generations stepped since the finder started.
struct cycle_stepping {
    cycle_finder finder;
    plane_hash hash{0, 0};
    int64_t generation = 0;  // generations since the finder started
    int32_t started = 0;     // 0: the finder starts at the next call
};

// Called whenever the cells were written other than by a step (a new
// pattern, a cell set by hand) and before the first call: the next call
// starts looking for cycles afresh from the current generation.
void forget_cycles(cycle_stepping* stepping);

// Computes n generations (n >= 0) of the space on the team, the current
// generation at the end being the one a run computing all of them would
// reach: computed one by one until a repeat is confirmed, then only the
// n mod P that the cycle leaves. The step memory records the last step
// computed, so that the generation before is at next_plane as after any
// step (for n 0, or a jump of a whole number of periods, no step is
// computed and the planes stay as they were).
void step_skipping_cycles(cell_space* info, cell_state* cells, const int32_t* rule_table, step_memory* memory,
                          step_team* team, cycle_stepping* stepping, int64_t n);
