// What the tests of the step share: the paths this processor can run, a
// step memory that owns its storage, as main's frame owns the program's,
// and one generation on a chosen path.
#pragma once

#include <vector>

#include "space/cell_space.h"
#include "space/cell_space.h"
#include "space/step_tiles.h"

// The portable path, and the AVX2 path where the processor has it.
std::vector<step_path> get_available_paths();

// A step memory with its own storage, fresh, for the space of info.
struct owned_memory {
    std::vector<unsigned char> storage;
    step_memory memory;
};

owned_memory make_memory(const cell_space* info);

// One generation without drawing on path: compute_generation_on_path, then
// exchange_planes, as step_generation does on the path it chooses.
void step_generation_on_path(cell_space* info, cell_state* cells, const int32_t* rule_table,
                             step_memory* memory, step_path path);
