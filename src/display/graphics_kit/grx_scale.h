// How the window shows the screen at any window size, with no SDL in it:
// where the picture goes (plan_window_layout), the shrunk picture of a
// screen that is larger than the window (shrink_screen_area), and the
// screen pixel under a point of the window (map_window_point). The window
// driver (grx_sdl_present.cpp) does the SDL side.
//
// A window at least the screen's size shows it enlarged by the largest
// whole factor that fits, each screen pixel a k x k square, centred with
// black bars: nothing is lost and nothing blurs. A smaller window shows it
// shrunk with its aspect kept through an area-averaging (box) filter:
// each window pixel is the mean of the screen pixels under it, weighted by
// the exact part of it they cover. Picking a pixel (nearest) drops whole
// rows and columns, and with them the frame's one-pixel lines and strokes
// of the time counter's letters; the mean keeps every line, dimmed in
// proportion to the part of a window pixel it covers.
#pragma once

#include <cstddef>
#include <cstdint>

// The picture the window shows: a texture of picture_width x
// picture_height, copied to the box (x, y, width, height) of the window's
// drawing area (in its pixels), the rest black. factor is the whole-number
// enlargement (the texture holds the screen as it is), or 0 when the
// texture holds the screen shrunk to the box (width == picture_width).
struct grx_layout {
    int32_t picture_width, picture_height;
    int32_t x, y, width, height;
    int32_t factor;
};

// Called when the window's drawing area may have changed size. Screen and
// area sides are at least 1; the box lies within the area, is centred in
// it, and keeps the screen's aspect as well as whole pixels allow.
grx_layout plan_window_layout(int32_t screen_width, int32_t screen_height, int32_t area_width,
                              int32_t area_height);

// The screen as the kit keeps it: palette indices, row by row.
struct grx_indexed_picture {
    const uint8_t* pixels;
    int32_t width, height;
    const uint32_t* palette;  // 0x00RRGGBB of each of the 256 indices
};

// A rectangle of pixels, both corners included.
struct grx_area {
    int32_t x1, y1, x2, y2;
};

// The pixels of a picture of out_width x out_height (each side at most the
// screen's) whose value depends on the screen pixels of changed, which lie
// on the screen.
grx_area find_shrunk_area(const grx_indexed_picture* screen, int32_t out_width, int32_t out_height,
                          grx_area changed);

// Writes the pixels of area (within out_width x out_height) of the screen
// shrunk to out_width x out_height: out points at the area's top left
// pixel, rows stride pixels apart, each 0x00RRGGBB. Each colour component
// is the coverage-weighted mean of the screen pixels under the pixel,
// rounded to nearest: a flat area keeps its colour exactly, and a screen
// pixel counts in every window pixel it overlaps by its share of it.
void shrink_screen_area(const grx_indexed_picture* screen, int32_t out_width, int32_t out_height, grx_area area,
                        uint32_t* out, ptrdiff_t stride);

// The screen pixel shown at pixel (x, y) of the drawing area; points on
// the bars give the nearest pixel on the screen's edge.
void map_window_point(const grx_layout* layout, int32_t screen_width, int32_t screen_height, int32_t x, int32_t y,
                      int32_t* screen_x, int32_t* screen_y);
