// The colours of the plot of --plot: a dark background, and for each
// state a colour near its colour in the window but light enough to stand
// out on that background (the window's blue, for one, does not). Plain
// numbers, shared by the drawing (count_plot.cpp) and its tests.
#pragma once

#include "rules/rule_table.h"

// Red, green and blue of the page.
constexpr int PLOT_BACKGROUND_RGB[3] = {24, 24, 32};
// Axes, labels and the legend's text.
constexpr int PLOT_TEXT_RGB[3] = {230, 230, 230};

// The curve of each state, in state order (state 0 is never drawn): the
// window's hue, lightened where it is dark.
constexpr int PLOT_STATE_RGB[NUM_STATES][3] = {
    {0, 0, 0},        // 0 (not drawn)
    {120, 120, 255},  // 1 blue
    {255, 85, 85},    // 2 red
    {255, 110, 255},  // 3 magenta
    {60, 230, 60},    // 4 green
    {0, 235, 235},    // 5 cyan
    {255, 235, 0},    // 6 yellow
    {255, 255, 255},  // 7 white
    {165, 165, 165},  // 8 grey
};

// The rings (a dashed line) and the changed cells (a panel of its own).
constexpr int PLOT_RINGS_RGB[3] = {255, 160, 0};
constexpr int PLOT_CHANGED_RGB[3] = {255, 150, 200};
