// Colours of the graphics kit: the screen holds one byte a pixel, an index
// into a palette of 256 colours that each graphics mode starts afresh.
// GrAllocColor hands out indices; shots and the window turn indices back
// into 0x00RRGGBB through convert_screen_pixels.
#include <cstddef>
#include <cstdint>

#include "display/graphics_kit/grx.h"
#include "display/graphics_kit/grx_kit.h"

namespace {

// The two fixed entries that every palette starts with.
constexpr GrColor BLACK_INDEX = 0;
constexpr GrColor WHITE_INDEX = 1;
constexpr uint32_t BLACK_RGB = 0x000000, WHITE_RGB = 0xffffff;

int clamp_component(int c) { return c < 0 ? 0 : (c > 255 ? 255 : c); }

// The squared distance between two 0x00RRGGBB colours.
int32_t get_distance(uint32_t a, uint32_t b) {
    int32_t distance = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        int32_t d = static_cast<int32_t>((a >> shift) & 0xff) - static_cast<int32_t>((b >> shift) & 0xff);
        distance += d * d;
    }
    return distance;
}

// The index of the entry nearest to rgb; the lowest such index on a tie.
GrColor find_nearest(const grx_screen* screen, uint32_t rgb) {
    GrColor nearest = 0;
    int32_t best = INT32_MAX;
    for (int32_t i = 0; i < screen->palette_used; ++i) {
        int32_t distance = get_distance(screen->palette[i], rgb);
        if (distance < best) {
            best = distance;
            nearest = i;
        }
    }
    return nearest;
}

// A palette that nothing has set up yet (colours asked for before the first
// graphics mode) starts like that of a mode.
grx_screen* get_ready_screen() {
    grx_screen* screen = get_kit_screen();
    if (screen->palette_used == 0) reset_kit_palette(screen);
    return screen;
}

}  // namespace

void reset_kit_palette(grx_screen* screen) {
    for (uint32_t& entry : screen->palette) entry = BLACK_RGB;
    screen->palette[BLACK_INDEX] = BLACK_RGB;
    screen->palette[WHITE_INDEX] = WHITE_RGB;
    screen->palette_used = 2;
}

uint8_t get_color_index(const grx_screen* screen, GrColor color) {
    int32_t index = static_cast<int32_t>(static_cast<uint32_t>(color) & 0xff);
    return static_cast<uint8_t>(index < screen->palette_used ? index : BLACK_INDEX);
}

void convert_screen_pixels(const grx_screen* screen, int32_t x, int32_t y, int32_t count, uint32_t* out) {
    const uint8_t* row = screen->pixels + static_cast<size_t>(y) * static_cast<size_t>(screen->width) +
                         static_cast<size_t>(x);
    for (int32_t i = 0; i < count; ++i) out[i] = screen->palette[row[i]];
}

// An exact entry when there is one, else a new entry while the palette has
// room, else the nearest entry. Components outside 0 to 255 are taken as
// the nearest bound.
GrColor GrAllocColor(int red, int green, int blue) {
    grx_screen* screen = get_ready_screen();
    uint32_t rgb = static_cast<uint32_t>((clamp_component(red) << 16) | (clamp_component(green) << 8) |
                                         clamp_component(blue));
    for (int32_t i = 0; i < screen->palette_used; ++i)
        if (screen->palette[i] == rgb) return i;
    if (screen->palette_used == GRX_PALETTE_SIZE) return find_nearest(screen, rgb);
    screen->palette[screen->palette_used] = rgb;
    return screen->palette_used++;
}

GrColor GrBlack() { return BLACK_INDEX; }

GrColor GrWhite() { return WHITE_INDEX; }
