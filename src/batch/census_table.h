// The CSV census of --census: the number of ring groups of each size, in
// long form, a header line and then, for every sample, one row for each
// group size present, in rising order of size (a sample without rings has
// no row).
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "space/ring_groups.h"

// "generation,size,count".
void write_census_header(FILE* stream);

// The rows of one sample: generation, then each entry's size and groups.
void write_census_rows(FILE* stream, int64_t generation, const std::vector<ring_census_entry>& census);
