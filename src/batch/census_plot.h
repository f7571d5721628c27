// The census panel of --plot with --census: the number of ring groups of
// the most common sizes over the run (at most CENSUS_PLOT_SIZES sizes, the
// rest summed as "other"), one curve a size, with a legend. The series
// keeps the samples' census in bounded memory, thinned as the count
// plot's series is (count_plot.h); the drawing is called by the count
// plot with the part of the page the panel takes. Start reading at
// add_census_sample.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "space/ring_groups.h"

constexpr int CENSUS_PLOT_SIZES = 8;
// Colour map 0 entries the panel uses: a size each, and "other".
constexpr int CENSUS_PLOT_COLOURS = CENSUS_PLOT_SIZES + 1;

struct census_series {
    int64_t stride = 1;                     // a sample is kept when its number is a multiple of this
    std::map<int64_t, int64_t> totals;      // groups of each size, summed over every sample
    std::vector<double> generations;        // of the kept samples
    std::vector<size_t> starts;             // where each kept sample's entries begin in entries
    std::vector<ring_census_entry> entries;
};

// One curve of the panel: a group size, or 0 for the other sizes summed.
struct census_curve {
    int64_t size;
    std::string name;            // the legend's text: "32 cells", "other"
    std::vector<double> groups;  // one value a kept sample
};

// Called for every sample, numbered from 0, with its census; last is 1
// for the last sample, which is always kept.
void add_census_sample(census_series* series, int64_t number, int64_t generation,
                       const std::vector<ring_census_entry>& census, int last);

// The curves the panel draws: the CENSUS_PLOT_SIZES sizes with the most
// groups over the run (the smaller size first among equals), in rising
// order of size, then "other" when the remaining sizes have any group.
std::vector<census_curve> plan_census_curves(const census_series* series);

// Draws the panel's curves (plan_census_curves, in the plot's plan) into
// the viewport x0..x1, y0..y1 of the page (PLplot's normalised
// coordinates) over the generations first to last, with label on its
// left axis and heading above it; the curves in colour map 0 entries
// first_colour and after (set by set_census_colours), axes and text in
// text_colour, the legend at the right on background_colour.
struct census_panel_place {
    double x0, x1, y0, y1, first, last;
    int first_colour, text_colour, background_colour;
};
void draw_census_panel(const census_series* series, const std::vector<census_curve>& curves, const std::string& label,
                       const std::string& heading, const census_panel_place* place);

// Sets the CENSUS_PLOT_COLOURS entries of colour map 0 from first_colour.
void set_census_colours(int first_colour);
