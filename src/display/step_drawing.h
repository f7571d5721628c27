// The step and ring highlighting as the window shows them: each is the
// engine's computation followed by the drawing of what it found. The main
// loop steps and highlights on its step team (simulate_cell_on_team,
// show_ring_marks_on_team); the key commands highlight with show_ring_marks; front ends without
// a screen call the engine's compute_generation and compute_ring_marks
// directly. Start reading at simulate_cell_on_team in step_drawing.cpp.
#pragma once

#include <cstdint>

#include "display/space_info.h"
#include "space/step_memory.h"
#include "space/step_team.h"
#include "space/step_tiles.h"

// One generation as the window shows it, on the calling thread:
// compute_generation, then, when display_on is 1 and ring_marks_on is 0, fills
// the block of each changed cell in its new state's colour, then
// exchange_planes. The drawing is folded into the step: each tile row's
// changed cells are drawn right after the row is computed, from the
// changed spans the step recorded for it. The plane at next_plane then
// holds the previous generation. Allocates nothing.
void simulate_cell(space_info* info, cell_state* cells, const int32_t* rule_table, step_memory* memory);

// simulate_cell on a chosen step path, for tests that compare the paths.
void simulate_cell_on_path(space_info* info, cell_state* cells, const int32_t* rule_table,
                           step_memory* memory, step_path path);

// Ring highlighting on the calling thread, called by the keys "v", "x"
// and the save command (after a step the main loop calls show_ring_marks_on_team):
// compute_ring_marks into ring_marks, then, when display_on and ring_marks_on
// are both 1, draws every cell: a ring cell in the colour of state 6, another non-empty cell in
// its own colour, a cell that is 0 now but was not 0 in the plane at
// next_plane in the colour of state 0. Changes neither plane of cells.
void show_ring_marks(space_info* info, const cell_state* cells, int32_t* ring_marks);

// The same two on the threads of a step team (space/step_team.h): the same
// planes, marks and pixels as on one thread. The main loop calls these,
// simulate_cell_on_team once a generation and show_ring_marks_on_team after it while
// drawing and ring highlighting are both on. simulate_cell_on_team draws
// on the team too, each tile row by the thread that computed it; the
// drawing of the ring marks stays on the calling thread.
void simulate_cell_on_team(space_info* info, cell_state* cells, const int32_t* rule_table, step_memory* memory,
                           step_team* team);
void show_ring_marks_on_team(space_info* info, const cell_state* cells, int32_t* ring_marks, step_team* team);
