// The transition step written literally: for each cell five reads of the
// current plane with the row and column tests of the torus, one look-up in
// the rule table and one write; then the redraw of the changed cells; then
// the exchange of the planes. The yardstick of the differential tests and
// the baseline of the step benchmarks.
#pragma once

#include <cstdint>

#include "driver/space_info.h"

// Does what simulate_cell does, the plain way.
void reference_simulate_cell(space_info* info, int32_t* cells, const int32_t* rule_table);
