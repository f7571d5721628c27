// The graphics kit: graphics and text modes, colours, filled and framed
// boxes, rows of blocks (GrDrawBlocks), text in an 8 x 14 bitmap font, and
// a queue of mouse and key events.
//
// This is the only interface through which the program draws or takes mouse
// and key events (the text mode's key wait and the save dialog read the
// terminal through src/system/console.h).
// Two drivers stand behind it, chosen through the environment variable
// GRX20DRV when a graphics mode is first entered:
//   unset, empty or "sdl"       a real window (grx_sdl_driver.cpp)
//   "memory [width height]"     an in-memory screen with no window, whose
//                               events come from the script named by
//                               GRX20EVENTS (grx_memory_driver.cpp)
// Start reading at GrSetMode and GrMouseGetEventT. The kit keeps its own
// state (the screen, the queue, the driver), as a platform library does;
// the program above it keeps none.
#pragma once

#include <cstdint>

#include "display/graphics_kit/grx_types.h"

// Modes of GrSetMode.
enum {
    GR_MODE_TEXT = 1,      // the default text mode: the terminal
    GR_MODE_GRAPHICS = 6,  // graphics of a given width and height
};

// Event kinds of GrMouseGetEventT, as bits of a mask and of an event's flags.
enum {
    GR_EVENT_LEFT_PRESS = 0x002,
    GR_EVENT_RIGHT_PRESS = 0x008,
    GR_EVENT_MIDDLE_PRESS = 0x020,
    GR_EVENT_KEY_PRESS = 0x080,
    GR_EVENT_NO_POINTER = 0x200,  // in a mask only: do not draw the pointer
};

// One event of the queue. The window driver fills every field; the memory
// driver fills flags, buttons (of a button line) and key (of a key line)
// and leaves the pointer position, shift state and time at 0. The program
// reads flags and key only.
struct GrMouseEvent {
    int32_t flags;    // the GR_EVENT_* kinds that this event reports
    int32_t x, y;     // pointer position
    int32_t buttons;  // buttons held
    int32_t key;      // character code of a key press (over 255: no character), else 0
    int32_t kbstat;   // shift state
    int32_t dtime;    // milliseconds since the previous event
};

// The 8 x 14 fixed-width font of the time counter (grx_font.cpp).
extern const GrFont GrFont_PC8x14;

// Enters a mode. GR_MODE_GRAPHICS opens a screen of about width x height
// (the driver may give another size: ask GrMaxX and GrMaxY), cleared to
// black; GR_MODE_TEXT returns to the terminal. When no screen can be had it
// writes "GrSetMode: <reason>\n" to standard error and exits with status 1.
void GrSetMode(int mode, int width = 0, int height = 0);

// The screen's largest x and y (width - 1 and height - 1) in graphics mode.
int GrMaxX();
int GrMaxY();

// A colour value for red, green and blue from 0 to 255.
GrColor GrAllocColor(int red, int green, int blue);
GrColor GrBlack();
GrColor GrWhite();

// Fills the rectangle with corners (x1, y1) and (x2, y2), both included, in
// either order, clipped to the screen.
void GrFilledBox(int x1, int y1, int x2, int y2, GrColor color);

// Fills the rectangle's interior and draws a frame of the given width
// around it, outside it: for k = 1..width the rows y1-k and y2+k from x1-k
// to x2+k in the top and bottom colours, and the columns x1-k and x2+k from
// y1-k+1 to y2+k-1 in the left and right colours.
void GrFramedBox(int x1, int y1, int x2, int y2, int width, const GrFBoxColors* colors);

// The number of colours a row of blocks chooses from: the low four bits of
// each value pick one.
constexpr int GR_BLOCK_COLORS = 16;

// Draws lines rows of count square blocks each, size x size pixels a block
// (size at least 1): block i of row j has its top left corner at
// (x + i * size, y + j * size) and the colour colors[values[j * stride + i]
// & 15]. A block is left as it is where its value equals skipped, and,
// when previous is not null, where it equals previous[j * stride + i]
// (a skipped value beyond 0 to 255 skips none).
// Clipped to the screen; one call of this stands for a filled box a block.
// Calls whose blocks lie on different screen rows may run on several
// threads at once (nothing else of the kit may run meanwhile).
void GrDrawBlocks(int x, int y, int size, int count, int lines, const uint8_t* values, const uint8_t* previous,
                  int64_t stride, int32_t skipped, const GrColor* colors);

// One stretch of a row of blocks for GrDrawBlockSpans: count blocks of
// row line from block column, numbered as GrDrawBlocks numbers them.
struct GrBlockSpan {
    int32_t column;
    int32_t line;
    int32_t count;
};

// Draws the blocks of span_count stretches, each as GrDrawBlocks(x, y,
// size, ...) would draw blocks column to column + count - 1 of its row
// line (value values[line * stride + i], previous likewise), in one call
// for stretches of many rows: the blocks that changed, scattered over a
// plane, without a call for each. Stretches may come in any order; one of
// no blocks draws nothing. The same threads as GrDrawBlocks may run it.
void GrDrawBlockSpans(int x, int y, int size, const GrBlockSpan* spans, int span_count, const uint8_t* values,
                      const uint8_t* previous, int64_t stride, int32_t skipped, const GrColor* colors);

// Draws length characters of text at (x, y) with the option's font and
// colours, the background behind each glyph.
void GrDrawString(const char* text, int length, int x, int y, const GrTextOption* option);

// Sets what the drivers call just before the screen is seen: before each
// frame the window may present (at most some 60 a second, whether the
// screen changed or not) and before each shot of the memory driver. A
// program draws there what need be right only when it is seen, such as a
// counter that changes every generation, instead of at every change.
// hook null: nothing is called. Kept across graphics modes.
void GrSetPresentHook(void (*hook)(void* context), void* context);

// The width of length characters of text in a proportional font.
int GrProportionalTextWidth(const GrFont* font, const char* text, int length, int type);

// Starts the event queue, empty, with room for queue_size events; when it
// is full the oldest event is dropped.
void GrMouseInitN(int queue_size);

// Hides the mouse pointer.
void GrMouseEraseCursor();

// Takes the oldest waiting event of a kind in mask, dropping the events of
// other kinds before it. With a time-out of 0 it does not wait: when no such
// event is waiting, the record reports none of the kinds and a key of 0.
void GrMouseGetEventT(int mask, GrMouseEvent* event, long timeout_ms);
