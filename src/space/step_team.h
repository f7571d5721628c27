// A team of threads that computes a generation together: the space is cut
// into bands of tile rows, and every thread count gives exactly the same
// planes, tile flags and ring marks as one thread. The team is started
// once, before the first generation, and its threads wait between
// generations; nothing is allocated per generation.
//
// Start reading at start_step_team.
#pragma once

#include <cstdint>

#include "driver/space_info.h"
#include "space/step_memory.h"

struct step_team;

// Called once by a front end before its first generation: a team of
// threads threads (at least 1; 1 computes on the caller's thread alone).
// Ends the process with a message when the threads cannot be had.
step_team* start_step_team(int32_t threads);

// The number of threads of the team.
int32_t count_team_threads(const step_team* team);

// compute_generation (cell_space.h) on the team's threads: the same next
// plane and the same tile flags in memory.
void compute_generation_on_team(const space_info* info, int32_t* cells, const int32_t* rule_table,
                                step_memory* memory, step_team* team);

// compute_ring_marks (ring_scan.h) on the team's threads, where that gains:
// the same marks in both planes of scan_buffer.
void compute_ring_marks_on_team(const space_info* info, const int32_t* cells, int32_t* scan_buffer,
                                step_team* team);

// Called once at the end of a run: the threads end and the team is freed.
void stop_step_team(step_team* team);
