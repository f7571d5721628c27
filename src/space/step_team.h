// A team of threads that computes a generation together: bands of
// neighbouring tile rows of the space (a step pass, step_pass.h), a band
// a thread and taken over by the others when it is slow, or bands of ring
// marks handed out to the threads as they ask for work; and
// every thread count gives exactly the same planes, tile flags, boxes,
// spans and ring marks as one thread. The team is started once, before the first generation, and
// its threads wait between generations; nothing is allocated per
// generation, and the step memory stays the caller's.
//
// Start reading at start_step_team; the work itself is in step_pass.h.
#pragma once

#include <cstdint>

#include "space/cell_space.h"
#include "space/step_memory.h"
#include "space/step_tiles.h"

struct step_team;

// Called once by open_cell_space (cell_space.h): a team of threads
// threads (at least 1; 1 computes on the caller's thread alone, which is
// always one of the team). Returns null with error filled in when the
// threads cannot be had ("N threads cannot be started.\n"), any started
// ended again.
step_team* start_step_team(int32_t threads, engine_error* error = nullptr);

// The number of threads of the team.
int32_t count_team_threads(const step_team* team);

// The threads worth starting for a space of width x height cells when
// threads are asked for: one for every TEAM_CELLS_A_THREAD cells at least, so that a small
// space, whose generation costs less than waking a thread, keeps one.
int32_t fit_team_threads(int32_t width, int32_t height, int32_t threads);

// Cells of a space for each thread fit_team_threads gives it: a few
// hundred microseconds of work, against some ten for waking the threads.
constexpr int64_t TEAM_CELLS_A_THREAD = int64_t{1} << 18;

// compute_generation (cell_space.h) on the team's threads: the same next
// plane and the same tile flags and boxes in memory. A generation whose
// last step changed less than the team's threshold in cells is computed on
// the caller's thread alone.
void compute_generation_on_team(const cell_space* info, cell_state* cells, const int32_t* rule_table,
                                step_memory* memory, step_team* team);

// The same on a chosen path, for tests and benchmarks.
void compute_generation_on_team_path(const cell_space* info, cell_state* cells, const int32_t* rule_table,
                                     step_memory* memory, step_team* team, step_path path);

// Sets the threshold: generations that are expected to compute fewer
// cells than cells run on the caller's thread. Starts at
// TEAM_MIN_CELLS; tests set 0 so that small spaces use every thread.
void set_team_threshold(step_team* team, int64_t cells);

// Below this many cells a generation does not gain from threads.
constexpr int64_t TEAM_MIN_CELLS = int64_t{1} << 16;

// Called by everything that shares work on the team (the step, the ring
// marks, the drawn step, the whole redraw) before a round: 1 when team has
// several threads and work of cells cells reaches its threshold, so that
// one threshold decides for them all; 0 for a null team.
int team_gains(const step_team* team, int64_t cells);

// compute_ring_marks (ring_marks.h) on the team's threads, where that gains:
// the same marks in both planes of ring_marks.
void compute_ring_marks_on_team(const cell_space* info, const cell_state* cells, int32_t* ring_marks,
                                step_team* team);

// Runs work(context, piece) once for every piece in [0, pieces) on the
// team's threads, the caller's among them, in any order, and returns when
// all are done: for a front end's work that follows a step, such as the
// drawing of the tile rows that changed. One thread, or fewer than two
// pieces, run on the caller's thread alone.
void run_pieces_on_team(step_team* team, int32_t pieces, void (*work)(void* context, int32_t piece), void* context);

// Called once at the end of a run: the threads end and the team is freed.
void stop_step_team(step_team* team);
