// The plot of --plot: the counts of the states that occur in the run (and
// the rings with --rings) over the sampled generations, and under them, on
// an axis of its own, the cells that changed; with --census a third panel
// below, the ring groups by size (census_plot.h). Drawn with PLplot's
// cairo memory device and written as PNG. The samples are kept in a series
// of fixed capacity: when it is full every other point is dropped and only
// every second sample after it is kept, so a run of any length plots in
// bounded memory; the last sample is always kept. What the plot will show
// (plan_count_plot) is decided apart from the drawing, so that tests can
// read it. Start reading at plan_count_plot.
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
    int32_t nonzero[NUM_STATES];  // 1: the state was counted above 0 in some sample (kept or not)
    std::vector<double> generations;
    std::vector<double> counts[NUM_STATES];  // states 1 to 8 used
    std::vector<double> changed;
    std::vector<double> rings;
};

// How the plot is asked for.
struct plot_settings {
    std::string title;  // the heading, as it is to be shown
    int32_t log_scale;  // 1: logarithmic count axes (--plot-log)
    const census_series* census;  // the census panel's samples (--census), or nullptr for no panel
};

// One curve of the plot and its legend entry.
struct plot_curve {
    std::string name;  // the legend's text ("state 4", "rings")
    int32_t state;     // 1 to 8, or 0 for the rings
};

// What the plot shows, decided before anything is drawn.
struct plot_plan {
    std::vector<plot_curve> legend;  // in the legend's order: the states that occur, then the rings
    std::string count_label;         // the left axis of the upper panel
    std::string rings_label;         // its right axis, or empty without rings
    std::string changed_label;       // the left axis of the lower panel
    std::string generation_label;    // the shared horizontal axis
    std::string title;
    int32_t with_census;                // 1: the census panel below the changed cells
    std::vector<census_curve> census;   // its curves and legend, in the legend's order
    std::string census_label;           // its left axis
    std::string census_heading;         // the line above it
};

// Called once before the first sample; reserves all the storage.
void set_up_plot_series(plot_series* series, int32_t with_rings);

// Called for every sample, numbered from 0; last is 1 for the last one.
void add_plot_sample(plot_series* series, int64_t number, const sample_counts* counts, int last);

// What draw_count_plot draws for series and settings.
plot_plan plan_count_plot(const plot_series* series, const plot_settings* settings);

// Draws the series into the PNG file file_name (safely: png_file.h).
// Returns 1 when written; otherwise writes a message naming the file and
// returns 0.
int draw_count_plot(const plot_series* series, const plot_settings* settings, const char* file_name);
