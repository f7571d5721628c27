// The transition step written literally: for each cell five reads of the
// current plane with the row and column tests of the torus, one look-up in
// the rule table and one write; then the exchange of the planes. The
// yardstick of the differential tests and the baseline of the step
// benchmarks. The literal redraw of the changed cells is in
// reference_drawing.h.
#pragma once

#include <cstdint>

#include "space/cell_space.h"

// Computes the next generation into the plane at next_plane, the plain way.
void reference_compute_generation(const cell_space* info, cell_state* cells, const int32_t* rule_table);

// Exchanges current_plane and next_plane.
void reference_exchange_planes(cell_space* info);

// Does what step_generation does, the plain way.
void reference_step_generation(cell_space* info, cell_state* cells, const int32_t* rule_table);
