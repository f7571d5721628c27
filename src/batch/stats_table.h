// The CSV statistics: a header line, then one row a sample. Their columns
// are declared once, in STATS_COLUMNS (stats_table.cpp), from which the
// header, the rows and the help's line of the columns are made.
#pragma once

#include <cstdio>
#include <string>

#include "space/sample_counts.h"

// "generation,changed,state0,...,state8", with rings ",rings,ring_cells",
// and with cycles (--find-cycles, --until-cycle) ",cycle_start,cycle_period".
void write_stats_header(FILE* stream, int rings, int cycles);

// The row of one sample, in the header's order; with cycles, the cycle
// columns are empty until a cycle was found (counts->cycle_period 0).
void write_stats_row(FILE* stream, const sample_counts* counts, int rings, int cycles);

// The help's lines of the columns, their line ends included:
// "  generation,changed,state0,state1,...,state8   and with --rings  ,rings,ring_cells"
// and "  and with --find-cycles or --until-cycle  ,cycle_start,cycle_period".
std::string describe_stats_columns();
