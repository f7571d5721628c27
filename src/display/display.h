// Screen layout and drawing: the space as square blocks of colour centred on
// the screen inside a blue frame one pixel outside it, and the time counter
// in the top left corner. Every operation draws through the graphics kit
// only and keeps its settings in space_info. Start reading at open_window.
#pragma once

#include <cstdint>

#include "display/space_info.h"

struct GrBlockSpan;  // display/graphics_kit/grx.h

// Called at start-up and when the save command returns to graphics. Enters
// the graphics mode at screen_width x screen_height, centres the space on the
// size the kit reports (origin in signed 32-bit, truncated toward zero), and
// fills time_text_option and frame_colors. When the space does not fit it
// returns to the text mode, writes its message, waits for a key and ends the
// process. Draws nothing.
void open_window(space_info* info);

// Called by the save command before its dialog: returns to the text mode.
void close_window();

// Called right after each open_window: allocates the nine state colours in
// state order into state_color.
void set_color(space_info* info);

// Fills the block of cell (x, y), pixel_size pixels square at the origin
// plus (x, y) times pixel_size, with color. The one place that turns a
// cell into pixels: the arithmetic is 64-bit, and a coordinate beyond the
// kit's int range is clamped rather than wrapped.
void fill_cell_block(const space_info* info, int32_t x, int32_t y, GrColor color);

// The skipped value of draw_cells that no cell holds: every cell is drawn.
constexpr int32_t NO_STATE_SKIPPED = -1;

// Draws the cells of lines rows from row y, count cells each from column
// x, as fill_cell_block would one by one: cell (x + i, y + j) in the colour
// of state values[j * stride + i], except where that value is skipped or,
// when previous is not null, equals previous[j * stride + i]. Values are
// states 0 to 8, or skipped. One kit call for all of them.
void draw_cells(const space_info* info, int32_t x, int32_t y, int32_t count, int32_t lines, const cell_state* values,
                const cell_state* previous, int64_t stride, int32_t skipped);

// Draws stretches of cells of many rows, as draw_cells would one by one
// with previous and no value skipped: span k stands for spans[k].count
// cells of row spans[k].line from column spans[k].column, the cell (x, y)
// in the colour of state values[y * stride + x] where that differs from
// previous[y * stride + x]. One kit call for all of them.
void draw_cell_spans(const space_info* info, const GrBlockSpan* spans, int32_t count, const cell_state* values,
                     const cell_state* previous, int64_t stride);

// Fills the block of cell (x, y) with the colour of state, 0 included.
void display_cell(space_info* info, int32_t x, int32_t y, int32_t state);

// Fills the space area with black and draws the blue frame around it.
void clear_space(space_info* info);

// Clears the space area and draws every non-empty cell of the current
// plane: on the threads of the space's team, in bands of rows, when it has
// more than one and the space is large enough to gain (TEAM_MIN_CELLS).
void display_all_cell(space_info* info, const cell_state* cells);

// Draws the time counter: "Time=%7u" of time, white on a black box at the
// top left corner, 97 x 15 pixels for up to seven digits ("Time=" and 12
// characters) and 8 pixels wider for each further digit. A shorter text
// after a longer one clears the longer one's box too.
void display_time(space_info* info, int32_t time);

// Called at start-up and at the end of the save command: starts the kit's
// event queue, empty, and hides the pointer for good.
void start_event_queue();
