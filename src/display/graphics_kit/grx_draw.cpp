// Drawing on the kit's screen: filled boxes, framed boxes and text. Every
// coordinate is widened to 64 bits before it is offset or clipped, so no
// box near the ends of the int range can wrap around onto the screen.
#include <algorithm>
#include <cstdint>

#include "display/graphics_kit/grx.h"
#include "display/graphics_kit/grx_kit.h"

void mark_changed(grx_screen* screen, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (!screen->changed) {
        screen->changed = 1;
        screen->changed_x1 = x1;
        screen->changed_y1 = y1;
        screen->changed_x2 = x2;
        screen->changed_y2 = y2;
        return;
    }
    screen->changed_x1 = std::min(screen->changed_x1, x1);
    screen->changed_y1 = std::min(screen->changed_y1, y1);
    screen->changed_x2 = std::max(screen->changed_x2, x2);
    screen->changed_y2 = std::max(screen->changed_y2, y2);
}

namespace {

// Fills the box with corners (x1, y1) and (x2, y2), in either order, clipped
// to the screen. The graphics mode is on.
void fill_box(int64_t x1, int64_t y1, int64_t x2, int64_t y2, GrColor color) {
    grx_screen* screen = get_kit_screen();
    int64_t left = std::max<int64_t>(std::min(x1, x2), 0);
    int64_t right = std::min<int64_t>(std::max(x1, x2), screen->width - 1);
    int64_t top = std::max<int64_t>(std::min(y1, y2), 0);
    int64_t bottom = std::min<int64_t>(std::max(y1, y2), screen->height - 1);
    if (left > right || top > bottom) return;
    uint8_t value = get_color_index(screen, color);
    for (int64_t y = top; y <= bottom; ++y) {
        uint8_t* row = screen->pixels + y * screen->width;
        std::fill(row + left, row + right + 1, value);
    }
    mark_changed(screen, static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                 static_cast<int32_t>(bottom));
}

// The frame steps k from 1 to width for which base + direction * k lies in
// 0..limit - 1: only those lines can touch the screen, so a huge frame width
// costs no more than the screen's size.
void get_visible_steps(int64_t base, int64_t direction, int64_t limit, int64_t width, int64_t* first,
                       int64_t* last) {
    int64_t low = direction < 0 ? base - (limit - 1) : -base;
    int64_t high = direction < 0 ? base : (limit - 1) - base;
    *first = std::max<int64_t>(low, 1);
    *last = std::min<int64_t>(high, width);
}

// One glyph of font at (x, y): foreground where a bit is set, background
// elsewhere, clipped to the screen.
void draw_glyph(const GrFont* font, unsigned char code, int64_t x, int64_t y, uint8_t foreground,
                uint8_t background) {
    grx_screen* screen = get_kit_screen();
    const uint8_t* rows = font->glyphs + static_cast<int64_t>(code) * font->height;
    for (int32_t row = 0; row < font->height; ++row) {
        int64_t py = y + row;
        if (py < 0 || py >= screen->height) continue;
        uint8_t* line = screen->pixels + py * screen->width;
        for (int32_t column = 0; column < font->width; ++column) {
            int64_t px = x + column;
            if (px < 0 || px >= screen->width) continue;
            bool set = (rows[row] >> (7 - column)) & 1;  // leftmost pixel in the highest bit
            line[px] = set ? foreground : background;
        }
    }
}

}  // namespace

void GrFilledBox(int x1, int y1, int x2, int y2, GrColor color) {
    require_graphics_mode();
    ++get_kit_screen()->drawings;
    fill_box(x1, y1, x2, y2, color);
}

void GrFramedBox(int x1, int y1, int x2, int y2, int width, const GrFBoxColors* colors) {
    require_graphics_mode();
    grx_screen* screen = get_kit_screen();
    ++screen->drawings;
    int64_t left = std::min(x1, x2), right = std::max(x1, x2);
    int64_t top = std::min(y1, y2), bottom = std::max(y1, y2);
    fill_box(left, top, right, bottom, colors->fbx_intcolor);
    int64_t first, last;
    get_visible_steps(top, -1, screen->height, width, &first, &last);
    for (int64_t k = first; k <= last; ++k) fill_box(left - k, top - k, right + k, top - k, colors->fbx_topcolor);
    get_visible_steps(bottom, 1, screen->height, width, &first, &last);
    for (int64_t k = first; k <= last; ++k)
        fill_box(left - k, bottom + k, right + k, bottom + k, colors->fbx_bottomcolor);
    get_visible_steps(left, -1, screen->width, width, &first, &last);
    for (int64_t k = first; k <= last; ++k)
        fill_box(left - k, top - k + 1, left - k, bottom + k - 1, colors->fbx_leftcolor);
    get_visible_steps(right, 1, screen->width, width, &first, &last);
    for (int64_t k = first; k <= last; ++k)
        fill_box(right + k, top - k + 1, right + k, bottom + k - 1, colors->fbx_rightcolor);
}

// Text goes left to right with its top left corner at (x, y); this kit's
// fonts are all fixed-width, one byte a character.
void GrDrawString(const char* text, int length, int x, int y, const GrTextOption* option) {
    require_graphics_mode();
    grx_screen* screen = get_kit_screen();
    ++screen->drawings;
    const GrFont* font = option->txo_font != nullptr ? option->txo_font : &GrFont_PC8x14;
    if (length <= 0) return;
    uint8_t foreground = get_color_index(screen, option->txo_fgcolor);
    uint8_t background = get_color_index(screen, option->txo_bgcolor);
    for (int i = 0; i < length; ++i) {
        int64_t glyph_x = static_cast<int64_t>(x) + static_cast<int64_t>(i) * font->width;
        if (glyph_x >= screen->width) break;
        draw_glyph(font, static_cast<unsigned char>(text[i]), glyph_x, y, foreground, background);
    }
    int64_t x1 = std::max<int64_t>(x, 0), y1 = std::max<int64_t>(y, 0);
    int64_t x2 = std::min<int64_t>(static_cast<int64_t>(x) + static_cast<int64_t>(length) * font->width - 1,
                                   screen->width - 1);
    int64_t y2 = std::min<int64_t>(static_cast<int64_t>(y) + font->height - 1, screen->height - 1);
    if (x1 <= x2 && y1 <= y2)
        mark_changed(screen, static_cast<int32_t>(x1), static_cast<int32_t>(y1), static_cast<int32_t>(x2),
                     static_cast<int32_t>(y2));
}

int GrProportionalTextWidth(const GrFont* font, const char* text, int length, int type) {
    (void)text;
    (void)type;  // one byte a character is the only type
    if (length <= 0) return 0;
    int64_t width = static_cast<int64_t>(length) * font->width;
    return static_cast<int>(std::min<int64_t>(width, INT32_MAX));
}

namespace {

struct present_hook {
    void (*hook)(void* context);
    void* context;
};
present_hook present = {nullptr, nullptr};

}  // namespace

void GrSetPresentHook(void (*hook)(void* context), void* context) {
    present = present_hook{hook, context};
}

void run_present_hook() {
    if (present.hook != nullptr) present.hook(present.context);
}
