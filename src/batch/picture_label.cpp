// The font: each character is 7 rows of 5 bits, the high bit at the left.
#include "batch/picture_label.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int FONT_WIDTH = 5;
constexpr int FONT_HEIGHT = 7;
constexpr int PADDING = 2;  // font pixels around the text, inside the box

struct glyph {
    char character;
    uint8_t rows[FONT_HEIGHT];
};

constexpr glyph FONT[] = {
    {'0', {0x0e, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0e}},
    {'1', {0x04, 0x0c, 0x04, 0x04, 0x04, 0x04, 0x0e}},
    {'2', {0x0e, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1f}},
    {'3', {0x1f, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0e}},
    {'4', {0x02, 0x06, 0x0a, 0x12, 0x1f, 0x02, 0x02}},
    {'5', {0x1f, 0x10, 0x1e, 0x01, 0x01, 0x11, 0x0e}},
    {'6', {0x06, 0x08, 0x10, 0x1e, 0x11, 0x11, 0x0e}},
    {'7', {0x1f, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0e, 0x11, 0x11, 0x0e, 0x11, 0x11, 0x0e}},
    {'9', {0x0e, 0x11, 0x11, 0x0f, 0x01, 0x02, 0x0c}},
    {'-', {0x00, 0x00, 0x00, 0x1f, 0x00, 0x00, 0x00}},
};

// The rows of character c; a blank for a character the font lacks.
const uint8_t* find_glyph(char c) {
    static constexpr uint8_t BLANK[FONT_HEIGHT] = {};
    for (const glyph& g : FONT) {
        if (g.character == c) return g.rows;
    }
    return BLANK;
}

// Whether font pixel (fx, fy) of the text is lit; fx counts across the
// whole text, a character and a blank column each.
bool is_lit(const picture_label* label, int32_t fx, int32_t fy) {
    const int32_t index = fx / (FONT_WIDTH + 1);
    const int32_t column = fx % (FONT_WIDTH + 1);
    if (column == FONT_WIDTH || label->text[index] == '\0') return false;
    return (find_glyph(label->text[index])[fy] >> (FONT_WIDTH - 1 - column)) & 1;
}

}  // namespace

void set_picture_label(picture_label* label, int64_t generation, int32_t picture_width, int32_t picture_height) {
    std::snprintf(label->text, sizeof label->text, "%lld", static_cast<long long>(generation));
    const int32_t characters = static_cast<int32_t>(std::strlen(label->text));
    label->shown = 1;
    label->scale = std::max(1, std::min(picture_width, picture_height) / 200);
    label->left = 0;
    label->top = 0;
    const int64_t width = (static_cast<int64_t>(characters) * (FONT_WIDTH + 1) - 1 + 2 * PADDING) * label->scale;
    const int64_t height = static_cast<int64_t>(FONT_HEIGHT + 2 * PADDING) * label->scale;
    label->width = static_cast<int32_t>(std::min<int64_t>(width, picture_width));
    label->height = static_cast<int32_t>(std::min<int64_t>(height, picture_height));
}

int paint_label_row(const picture_label* label, int32_t y, uint8_t* row) {
    if (!label->shown || y < label->top || y >= label->top + label->height) return 0;
    const int32_t fy = (y - label->top) / label->scale - PADDING;
    for (int32_t x = 0; x < label->width; ++x) {
        const int32_t fx = x / label->scale - PADDING;
        const bool lit = fy >= 0 && fy < FONT_HEIGHT && fx >= 0 && is_lit(label, fx, fy);
        const uint8_t* rgb = lit ? LABEL_TEXT_RGB : LABEL_BOX_RGB;
        uint8_t* pixel = row + static_cast<size_t>(label->left + x) * 3;
        pixel[0] = rgb[0];
        pixel[1] = rgb[1];
        pixel[2] = rgb[2];
    }
    return 1;
}
