// The label of --label: the generation number written into a corner of a
// picture or movie frame, in a small bitmap font of our own (digits and a
// few signs, 5 x 7 pixels a character, scaled to the picture), white on a
// black box so that it reads on cells of any state. Start reading at
// set_picture_label.
#pragma once

#include <cstdint>

// Where the label lies in a picture, and its text.
struct picture_label {
    int32_t shown = 0;  // 0: no label
    int32_t scale;      // pixels a font pixel
    int32_t left, top, width, height;  // the box, within the picture
    char text[24];
};

// Label colours (red, green, blue): the box and the text.
constexpr uint8_t LABEL_BOX_RGB[3] = {0, 0, 0};
constexpr uint8_t LABEL_TEXT_RGB[3] = {255, 255, 255};

// Called for each picture with the generation it shows: the box at the
// top left, a font pixel of one picture pixel for pictures under 200
// pixels, larger for larger ones, cut to the picture where it is smaller.
void set_picture_label(picture_label* label, int64_t generation, int32_t picture_width, int32_t picture_height);

// Called for pixel row y of the picture (row holds its red, green and
// blue): paints the part of the label on that row. Returns 1 when the row
// was painted on.
int paint_label_row(const picture_label* label, int32_t y, uint8_t* row);
