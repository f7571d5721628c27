// The type of one cell of a plane, named once for the whole engine.
#pragma once

#include <cstdint>

// One state 0 to 8, one byte, so that a step moves two bytes a cell.
// Every size of a plane is counted in sizeof(cell_state).
using cell_state = uint8_t;
