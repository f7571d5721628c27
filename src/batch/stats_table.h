// The CSV statistics: a header line, then one row a sample.
#pragma once

#include <cstdio>

#include "batch/sample_counts.h"

// "generation,changed,state0,...,state8", with rings ",rings,ring_cells",
// and with cycles (--find-cycles, --until-cycle) ",cycle_start,cycle_period".
void write_stats_header(FILE* stream, int rings, int cycles);

// The row of one sample, in the header's order; with cycles, the cycle
// columns are empty until a cycle was found (counts->cycle_period 0).
void write_stats_row(FILE* stream, const sample_counts* counts, int rings, int cycles);
