// The CSV statistics: a header line, then one row a sample. Their columns
// are declared once, in STATS_COLUMNS (stats_table.cpp), from which the
// header, the rows and the help's line of the columns are made.
#pragma once

#include <cstdio>
#include <string>

#include "space/sample_counts.h"

// "generation,changed,state0,...,state8" and, with rings, ",rings,ring_cells".
void write_stats_header(FILE* stream, int rings);

// The row of one sample, in the header's order.
void write_stats_row(FILE* stream, const sample_counts* counts, int rings);

// The help's line of the columns, its line end included:
// "  generation,changed,state0,state1,...,state8   and with --rings  ,rings,ring_cells".
std::string describe_stats_columns();
