// The spaces the step's benchmarks run on (bench_step.cpp,
// bench_activity.cpp): the two planes, a rule table and the step's memory
// of a bare space, drawing off, with random tables and fields drawn from a
// generator the caller seeds, so that each benchmark keeps its own
// sequence. Start with make_step_space.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "space/cell_space.h"
#include "space/step_memory.h"

// A space with its two planes, a table and the settings record.
struct step_space {
    cell_space info;
    std::vector<cell_state> cells;
    std::vector<int32_t> rule_table;
    std::vector<unsigned char> step_storage;
    step_memory memory;
};

// Called before a benchmark's timing: width x height cells, all 0, drawing
// off, the table all 0 (NUM_SITUATIONS entries) and the step's memory set
// up for the space.
step_space make_step_space(int32_t width, int32_t height);

// Fills the whole table from random. Every situation takes a state 0..8
// (like a completed table) when confined is 0. When confined is 1, a cell
// in state 0 stays 0 and every other cell takes a state 1..8, so that
// activity stays inside the region where it starts.
void fill_random_rule(step_space* space, int confined, std::mt19937* random);

// Random states 0..8 from random in the width x height rectangle at
// (x0, y0) of the current plane (plane 0), row by row.
void fill_random_cells(step_space* space, int32_t x0, int32_t y0, int32_t width, int32_t height,
                       std::mt19937* random);

// Called after a benchmark's loop: items are the cells of the space, so
// that items per second compare spaces of any size.
void count_cells(benchmark::State& state, const step_space& space);

// The timed loop of the production step: step_generation once an
// iteration, then count_cells.
void run_production_step(benchmark::State& state, step_space* space);

// The timed loop of the literal reference step, then count_cells.
void run_reference_step(benchmark::State& state, step_space* space);
