// The window's settings and view record of a run: the sizes asked for on
// the command line, the layout of the space on the screen, the switches the
// user flips, the colours and kit records of the display, and the engine's
// record of the space (space/cell_space.h), opened once the command line is
// read. main keeps exactly one and passes its address to every operation of
// the window; the record has no operations of its own.
#pragma once

#include <cstdint>

#include "display/graphics_kit/grx_types.h"
#include "rules/rule_table.h"
#include "space/cell_space.h"

struct space_info {
    cell_space* space;      // the engine's record; null until the run opens it
    int32_t screen_width;   // screen size asked of the graphics mode
    int32_t screen_height;
    int32_t origin_x;       // top left pixel of the space; set by open_window
    int32_t origin_y;
    int32_t space_width;    // cells in a row asked for; the engine record has the same
    int32_t space_height;   // rows
    int32_t pixel_size;     // side of a cell's block in pixels
    int32_t display_on;     // 1 while the space is drawn
    int32_t paused;         // 1 while the run is paused
    int32_t show_time;      // 1 when the time counter is drawn
    int32_t ring_marks_on;        // 1 while ring highlighting is on
    GrColor state_color[NUM_STATES];  // set by set_color after each open_window
    GrTextOption time_text_option;    // set by open_window
    GrFBoxColors frame_colors;        // set by open_window
};

// Gives the record its start values: screen 640 x 480, space 200 x 200,
// blocks of 2 pixels, drawing on, paused, no time counter, no ring
// highlighting, no engine record. The members that belong to the graphics
// mode are cleared; open_window and set_color fill them.
void set_default_space_info(space_info* info);
