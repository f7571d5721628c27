// Inside the graphics kit: the screen's pixel buffer that both drivers share,
// the event queue they feed, and the entry points of the two drivers. Only
// the kit's own files include this; the program sees grx.h alone.
//
// Start reading at grx_screen; the drivers are grx_memory_driver.cpp (no
// window, a script of events) and grx_sdl_driver.cpp (a real window).
#pragma once

#include <cstdint>

#include "display/graphics_kit/grx.h"

// The largest side of a screen, in pixels. A bigger screen is refused by
// GrSetMode: 16384 x 16384 is already 256 MiB of pixels (and four times as
// much in a window's texture), more than any layout of this program needs,
// and anything larger risks the memory of the machine.
constexpr int32_t GRX_LARGEST_SIDE = 16384;

// The number of colours a graphics mode can show at once: one byte a pixel.
constexpr int32_t GRX_PALETTE_SIZE = 256;

// The screen of the graphics mode: width x height pixels, row by row, each
// one byte, an index into the palette. A byte a pixel keeps the largest
// screens small (16 MiB for 4096 x 4096). The drivers show or save it
// through convert_screen_pixels; the drawing calls write it and widen the
// changed rectangle, which the window driver uploads and clears.
struct grx_screen {
    int32_t width;
    int32_t height;
    uint8_t* pixels;  // null while no screen has been had
    int32_t changed;   // 1 when pixels changed since the window last showed them
    int32_t changed_x1, changed_y1, changed_x2, changed_y2;  // their bounding box
    uint32_t drawings;  // counts drawing calls, so a driver can tell whether any came
    uint32_t palette[GRX_PALETTE_SIZE];  // 0x00RRGGBB of each index; black where not handed out
    int32_t palette_used;  // indices 0 .. palette_used - 1 have been handed out; 0: not yet set up
};

// Called by the drivers just before the screen is seen (grx.h,
// GrSetPresentHook): the program's hook, if any.
void run_present_hook();

// The kit's one screen, for the drivers and the shot writer.
grx_screen* get_kit_screen();

// Which driver stands behind the kit: none before the first graphics mode,
// then the one that GRX20DRV named when the graphics mode was last entered.
enum grx_driver { GRX_DRIVER_NONE, GRX_DRIVER_MEMORY, GRX_DRIVER_SDL };
grx_driver get_kit_driver();

// Called by GrSetMode on entering a graphics mode (grx_palette.cpp): the
// palette holds black at index 0 and white at index 1, and nothing else.
void reset_kit_palette(grx_screen* screen);

// The index that a drawing call writes for a colour value: its low byte
// when this mode has handed that index out, else black. So no value, not
// even one of another mode or a made-up one, reads outside the palette,
// and a pixel never changes colour without being drawn again.
uint8_t get_color_index(const grx_screen* screen, GrColor color);

// Writes the colours (0x00RRGGBB) of count pixels of row y from column x
// into out; the pixels lie on the screen. Shots and the window call it.
void convert_screen_pixels(const grx_screen* screen, int32_t x, int32_t y, int32_t count, uint32_t* out);

// Called by every drawing call first: ends the process with "GRX Error:
// graphics operation attempted in text mode" unless the graphics mode is on.
void require_graphics_mode();

// Adds an event at the new end of the queue; when the queue is full the
// oldest event is dropped first.
void put_kit_event(const GrMouseEvent* event);

// Memory driver. Called by each GrMouseGetEventT: reads the event script on
// from where it stopped and puts at most one event into the queue; ends the
// process at the script's end.
void request_memory_events();

// Memory driver. Forgets the event script: the next request opens the file
// that GRX20EVENTS names afresh and reads it from its start. For the fuzz
// target, which reads many scripts in one process.
void restart_memory_events();

// Window driver. open_sdl_window is called by GrSetMode once the screen
// buffer has the size asked; it opens (or reopens) the window for it or
// ends the process with "GrSetMode: ...". close_sdl_window is called on the
// way to the text mode.
void open_sdl_window(const grx_screen* screen);
void close_sdl_window();

// Window driver. Called by GrMouseEraseCursor: no pointer over the window.
void hide_sdl_pointer();

// Window driver. Called by each GrMouseGetEventT with its mask: shows the
// screen and takes the window's input when their time has come, waiting up
// to timeout_ms for input (0: no wait, below 0: until input comes). With
// the rate capped, a request with no wait returns at its slot, or once an
// event of a kind in mask is in the queue.
void request_sdl_events(grx_screen* screen, long timeout_ms, int mask);

// 1 when the queue holds an event of a kind in mask.
int has_kit_event(int mask);

// The inside of GrDrawBlocks, one row of blocks at a time: count blocks that lie wholly on the screen
// in their columns, size pixels wide, rows pixel rows of each (the rows the
// screen shows), the first pixel row starting at pixels, rows stride bytes
// apart. lookup holds the 16 colour indices. Returns the index of the first
// block drawn in *first and of the last in *last; *first is -1 when none
// was. The portable kernel and the AVX2 one draw the same pixels.
struct grx_block_row {
    uint8_t* pixels;
    int64_t stride;
    int32_t rows;
    int32_t size;
    int32_t count;
    const uint8_t* values;
    const uint8_t* previous;  // null: no comparison
    int32_t skipped;          // beyond 0 to 255: none
    const uint8_t* lookup;
};
void draw_block_row_portable(const grx_block_row* row, int32_t* first, int32_t* last);
void draw_block_row_avx2(const grx_block_row* row, int32_t* first, int32_t* last);
void draw_block_row_avx512(const grx_block_row* row, int32_t* first, int32_t* last);

// 1 when the processor can run draw_block_row_avx2, and
// draw_block_row_avx512 (AVX-512 F, BW and VL).
int kit_has_avx2();
int kit_has_avx512();

// Widens the screen's changed rectangle by the box (x1..x2, y1..y2), which
// lies on the screen.
void mark_changed(grx_screen* screen, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
