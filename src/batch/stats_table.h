// The CSV statistics: a header line, then one row a sample.
#pragma once

#include <cstdio>

#include "batch/sample_counts.h"

// "generation,changed,state0,...,state8" and, with rings, ",rings,ring_cells".
void write_stats_header(FILE* stream, int rings);

// The row of one sample, in the header's order.
void write_stats_row(FILE* stream, const sample_counts* counts, int rings);
