// The plot through PLplot, in process, drawn in memory and written as PNG
// like the pictures: a dark background so that the white
// and yellow states show, one line a state in the window's colours, the
// rings as a dashed line on their own axis at the right, and a legend.
#include "batch/count_plot.h"

#include <plplot.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "batch/png_file.h"
#include "images/state_colors.h"

namespace {

// Points kept before the series is thinned: plenty for a picture 1000
// pixels wide, and 10 x 8 bytes a point.
constexpr int64_t PLOT_CAPACITY = 1 << 16;
constexpr int PLOT_WIDTH = 1000;
constexpr int PLOT_HEIGHT = 640;
constexpr int CENSUS_PLOT_HEIGHT = 1000;  // with the census panel below the counts
// Colour map 0 entries: 0 background, 1 axes and text, 2 + s state s, and
// the rings after the states.
constexpr int BACKGROUND_INDEX = 0;
constexpr int TEXT_INDEX = 1;
constexpr int RINGS_INDEX = 2 + NUM_STATES;
constexpr int CENSUS_INDEX = RINGS_INDEX + 1;  // the census panel's colours
constexpr int COLOUR_ENTRIES = CENSUS_INDEX + CENSUS_PLOT_COLOURS;
// A dark blue-grey: white and yellow lines show on it, and so do the
// blue ones.
constexpr uint8_t BACKGROUND_RGB[3] = {24, 24, 32};

// PLplot reads '#' as the start of an escape sequence; "##" is a '#'.
std::string escape_text(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        escaped += c;
        if (c == '#') escaped += '#';
    }
    return escaped;
}

// Appends one sample to the series (the storage is reserved already).
void keep_point(plot_series* series, const sample_counts* counts) {
    series->generations.push_back(static_cast<double>(counts->generation));
    for (int s = 1; s < NUM_STATES; ++s) series->counts[s].push_back(static_cast<double>(counts->states[s]));
    if (series->with_rings) series->rings.push_back(static_cast<double>(counts->rings));
}

// Drops every other point (the odd ones) of a full series.
void thin_series(plot_series* series) {
    auto halve = [](std::vector<double>* values) {
        size_t kept = 0;
        for (size_t i = 0; i < values->size(); i += 2) (*values)[kept++] = (*values)[i];
        values->resize(kept);
    };
    halve(&series->generations);
    for (int s = 1; s < NUM_STATES; ++s) halve(&series->counts[s]);
    halve(&series->rings);
    series->stride *= 2;
}

// The largest of values, or 0 for none: the top of an axis.
double find_largest(const std::vector<double>& values) {
    double largest = 0;
    for (double v : values) largest = std::max(largest, v);
    return largest;
}

// Row y of the drawn page, as it is.
void copy_page_row(const void* source, uint32_t y, uint8_t* row) {
    const auto* page = static_cast<const uint8_t*>(source);
    std::memcpy(row, page + static_cast<size_t>(y) * PLOT_WIDTH * 3, static_cast<size_t>(PLOT_WIDTH) * 3);
}

// Called after the page is begun: PLplot's colour map 0 as the plot
// uses it, the states in the window's colours.
void set_colours() {
    plscmap0n(COLOUR_ENTRIES);
    plscol0(BACKGROUND_INDEX, BACKGROUND_RGB[0], BACKGROUND_RGB[1], BACKGROUND_RGB[2]);
    plscol0(TEXT_INDEX, 230, 230, 230);
    for (int s = 0; s < NUM_STATES; ++s) plscol0(2 + s, STATE_RGB[s][0], STATE_RGB[s][1], STATE_RGB[s][2]);
    plscol0(RINGS_INDEX, 255, 160, 0);
    set_census_colours(CENSUS_INDEX);
}

// Draws the legend: one line for each of the states 1 to 8, and one for
// the rings when the series has them.
void draw_legend(const plot_series* series) {
    const int entries = (NUM_STATES - 1) + (series->with_rings ? 1 : 0);
    int options[NUM_STATES], colours[NUM_STATES], styles[NUM_STATES], text_colours[NUM_STATES];
    int zero[NUM_STATES] = {};
    double widths[NUM_STATES], zeros[NUM_STATES] = {};
    char names[NUM_STATES][16];
    const char* texts[NUM_STATES];
    for (int i = 0; i < entries; ++i) {
        const int ring_entry = i == NUM_STATES - 1;
        options[i] = PL_LEGEND_LINE;
        colours[i] = ring_entry ? RINGS_INDEX : 2 + i + 1;
        styles[i] = ring_entry ? 2 : 1;
        widths[i] = 2.0;
        text_colours[i] = TEXT_INDEX;
        std::snprintf(names[i], sizeof names[i], ring_entry ? "rings" : "state %d", i + 1);
        texts[i] = names[i];
    }
    double legend_width, legend_height;
    pllegend(&legend_width, &legend_height, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX,
             PL_POSITION_OUTSIDE | PL_POSITION_RIGHT, 0.13, 0.0, 0.05, BACKGROUND_INDEX, TEXT_INDEX, 1, 0, 0,
             entries, options, 1.0, 0.8, 2.0, 0.0, text_colours, texts, zero, zero, zeros, zeros, colours, styles,
             widths, zero, zeros, zero, nullptr);
}

// Everything between plinit and plend.
void draw_page(const plot_series* series, const census_series* census, const std::string& title) {
    const int points = static_cast<int>(series->generations.size());
    double first = series->generations.front();
    double last = std::max(series->generations.back(), first + 1);
    double top = 1;
    for (int s = 1; s < NUM_STATES; ++s) top = std::max(top, find_largest(series->counts[s]));
    // Plain numbers on the axes up to ten digits, no common exponent.
    plsxax(10, 0);
    plsyax(10, 0);
    // With the census, the counts take the upper part of a taller page.
    plvpor(0.1, 0.74, census != nullptr ? 0.5 : 0.12, 0.88);
    plwind(first, last, 0, top * 1.05);
    plcol0(TEXT_INDEX);
    plbox("bcnst", 0, 0, series->with_rings ? "bnstv" : "bcnstv", 0, 0);
    pllab("generation", "cells", "");
    plwidth(2.0);
    for (int s = 1; s < NUM_STATES; ++s) {
        plcol0(2 + s);
        plline(points, series->generations.data(), series->counts[s].data());
    }
    if (series->with_rings) {
        plwidth(1.0);
        plcol0(TEXT_INDEX);
        plwind(first, last, 0, std::max(1.0, find_largest(series->rings)) * 1.05);
        plbox("", 0, 0, "cmstv", 0, 0);
        plmtex("r", 3.2, 0.5, 0.5, "rings");
        plwidth(2.0);
        plcol0(RINGS_INDEX);
        pllsty(2);
        plline(points, series->generations.data(), series->rings.data());
        pllsty(1);
    }
    plwidth(1.0);
    draw_legend(series);
    if (census != nullptr) {
        draw_census_panel(census, 0.1, 0.74, 0.08, 0.4, first, last, CENSUS_INDEX, TEXT_INDEX, BACKGROUND_INDEX);
    }
    // The title over the whole page, so that long file names still fit.
    plvpor(0.0, 1.0, 0.0, 1.0);
    plwind(0.0, 1.0, 0.0, 1.0);
    plcol0(TEXT_INDEX);
    plschr(0.0, 0.85);
    plptex(0.5, 0.94, 1.0, 0.0, 0.5, escape_text(title).c_str());
}

}  // namespace

void set_up_plot_series(plot_series* series, int32_t with_rings) {
    series->stride = 1;
    series->capacity = PLOT_CAPACITY;
    series->with_rings = with_rings;
    const size_t room = static_cast<size_t>(PLOT_CAPACITY) + 1;  // the last sample beyond a full series
    series->generations.reserve(room);
    for (int s = 1; s < NUM_STATES; ++s) series->counts[s].reserve(room);
    if (with_rings) series->rings.reserve(room);
}

void add_plot_sample(plot_series* series, int64_t number, const sample_counts* counts, int last) {
    if (number % series->stride != 0 && !last) return;
    if (static_cast<int64_t>(series->generations.size()) == series->capacity && !last) thin_series(series);
    if (number % series->stride != 0 && !last) return;
    keep_point(series, counts);
}

int draw_count_plot(const plot_series* series, const census_series* census, const std::string& title,
                    const char* file_name) {
    const int height = census != nullptr ? CENSUS_PLOT_HEIGHT : PLOT_HEIGHT;
    // PLplot draws into memory (its cairo memory device), on a page that
    // is given its background first, since that device paints none.
    std::vector<uint8_t> page(static_cast<size_t>(PLOT_WIDTH) * height * 3);
    for (size_t i = 0; i < page.size(); i += 3) {
        page[i] = BACKGROUND_RGB[0];
        page[i + 1] = BACKGROUND_RGB[1];
        page[i + 2] = BACKGROUND_RGB[2];
    }
    plsdev("memcairo");
    plsmem(PLOT_WIDTH, height, page.data());
    set_colours();
    plinit();
    pladv(0);
    // Letters of the size they have on the page without the panel.
    if (census != nullptr) plschr(0.0, static_cast<double>(PLOT_HEIGHT) / CENSUS_PLOT_HEIGHT);
    draw_page(series, census, title);
    plend();
    std::vector<uint8_t> row(static_cast<size_t>(PLOT_WIDTH) * 3);
    return write_png_file(file_name, PLOT_WIDTH, height, copy_page_row, page.data(), row.data());
}
