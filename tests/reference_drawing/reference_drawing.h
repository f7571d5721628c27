// The literal drawing of the step and of ring highlighting, on top of the
// literal computations of tests/reference/: the changed cells one box each,
// and every cell of the ring highlighting in row order. The yardstick of
// the pixel tests of the display.
#pragma once

#include <cstdint>

#include "display/space_info.h"

// Does what simulate_cell does, the plain way: the literal step, then,
// when display_on is 1 and ring_marks_on is 0, one box for every changed cell,
// then the exchange of the planes.
void reference_simulate_cell(space_info* info, cell_state* cells, const int32_t* rule_table);

// Called by tests after reference_ring_marks. Draws every cell from the
// final marks in plane 0 of ring_marks, as the ring highlighting draws when
// display_on and ring_marks_on are both 1 (this function does not look at them).
void reference_draw_ring_marks(const space_info* info, const cell_state* cells, const int32_t* ring_marks);

// The whole literal ring highlighting: the marks, then the drawing only when
// display_on and ring_marks_on are both 1. Returns the number of passes.
int reference_show_ring_marks(const space_info* info, const cell_state* cells, int32_t* ring_marks);
