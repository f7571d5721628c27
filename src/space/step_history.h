// What the transition step remembers between two calls: which tiles of the
// space changed in the last step, so that the next step can leave alone the
// tiles where nothing changed and nothing beside them changed (a cell whose
// situation was the same in the two generations before keeps its state).
// The memory belongs to one run of steps over one cells array and one rule
// table; step.cpp keeps it and checks that each call continues the last.
#pragma once

#include <cstdint>

#include "driver/space_info.h"

// Tiles are TILE_WIDTH cells wide (a few cache lines of a row) and
// TILE_HEIGHT rows high: small enough that a quiet space costs little,
// large enough that their flags cost nothing.
constexpr int32_t TILE_WIDTH = 64;
constexpr int32_t TILE_HEIGHT = 16;

// The two ways of computing a row: the portable loop and the AVX2 loop.
enum step_path { STEP_PATH_PORTABLE, STEP_PATH_AVX2 };

// Called by allocate_cell_arrays at start-up, so that no step needs to
// allocate: makes room for the tile flags of a space of width x height.
// When the room cannot be had the step simply computes every tile.
void reserve_step_history(int32_t width, int32_t height);

// Called whenever cells were written by anything but the step (init_cell
// does): the next step computes every tile.
void forget_step_history();

// simulate_cell on a chosen path (the AVX2 path only where has_avx2() is
// 1); simulate_cell itself picks the fastest path the processor has.
void simulate_cell_on_path(space_info* info, int32_t* cells, const int32_t* rule_table,
                           step_path path);
