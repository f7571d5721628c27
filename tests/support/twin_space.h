// Two copies of one space, for the tests that compare the step with the
// literal reference step: one copy for each, filled alike, and random
// rule tables and fields to run them on.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "space/cell_space.h"

struct twin_space {
    cell_space info;
    cell_space reference_info;
    std::vector<cell_state> cells;
    std::vector<cell_state> reference_cells;
};

// A bare width x height space with both planes 0, twice; the reference
// cells are left empty for the test to copy when its field is filled.
twin_space make_twin(int32_t width, int32_t height);

// A random table; with quiet_zero the situation of all 0 stays 0, so an
// empty region stays empty until activity reaches it.
std::vector<int32_t> make_table(std::mt19937* random, int quiet_zero);

// A table under which every cell becomes 0 but 4, 5 and 6, which go
// round whatever their neighbours (a period of 2 would hide a missed
// cell: the plane before holds the right state): a busy field settles
// into its blinkers in one generation.
std::vector<int32_t> make_settling_table();

// Random states in the rectangle of the current plane (plane 0) of the
// cells under test.
void fill(twin_space* twin, std::mt19937* random, int32_t x0, int32_t y0, int32_t width, int32_t height);
