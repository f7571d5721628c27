// The plot of --plot: the counts of states 1 to 8 (and the rings with
// --rings) over the sampled generations, drawn with PLplot's cairo memory
// device and written as PNG. The samples are kept in a series of fixed capacity: when it is
// full every other point is dropped and only every second sample after it
// is kept, so a run of any length plots in bounded memory; the last sample
// is always kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/census_plot.h"
#include "space/sample_counts.h"

struct plot_series {
    int64_t stride;     // a sample is kept when its number is a multiple of this
    int64_t capacity;   // points kept before thinning
    int32_t with_rings;
    std::vector<double> generations;
    std::vector<double> counts[NUM_STATES];  // states 1 to 8 used
    std::vector<double> rings;
};

// Called once before the first sample; reserves all the storage.
void set_up_plot_series(plot_series* series, int32_t with_rings);

// Called for every sample, numbered from 0; last is 1 for the last one.
void add_plot_sample(plot_series* series, int64_t number, const sample_counts* counts, int last);

// Draws the series into the PNG file file_name (safely: png_file.h) with
// title as its heading. Returns 1 when written; otherwise writes a message
// naming the file and returns 0.
// census, when not null, adds the census panel below the counts.
int draw_count_plot(const plot_series* series, const census_series* census, const std::string& title,
                    const char* file_name);
