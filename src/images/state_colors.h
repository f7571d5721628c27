// The colours of the nine states, shared by every picture of the space: the
// window draws its blocks in them and the batch tool's pictures and plots
// use the same ones. Plain numbers, so that reading them needs no graphics.
#pragma once

#include "rules/rule_table.h"

// Red, green and blue of each state, in state order.
constexpr int STATE_RGB[NUM_STATES][3] = {
    {0, 0, 0},        // 0 black
    {0, 0, 255},      // 1 blue
    {255, 0, 0},      // 2 red
    {255, 0, 255},    // 3 magenta
    {0, 255, 0},      // 4 green
    {0, 255, 255},    // 5 cyan
    {255, 255, 0},    // 6 yellow
    {255, 255, 255},  // 7 white
    {128, 128, 128},  // 8 grey
};
