// The image reader written literally: a character at a time through the
// buffered stream, the measuring pass through a 5000-byte line buffer, then
// the sticks-out test, then the placing pass. It reports the outcome
// instead of ending the process, so a test can compare load_image with it.
#pragma once

#include <cstdint>

#include "space/cell_state.h"

enum reference_image_outcome {
    REFERENCE_IMAGE_PLACED,
    REFERENCE_IMAGE_CANNOT_BE_OPENED,
    REFERENCE_IMAGE_STICKS_OUT,
    REFERENCE_IMAGE_ILLEGAL_STATE,
};

// Places the image file name centred on (center_x, center_y) into plane,
// width x height cells, as load_image does, and tells how it ended. Cells
// written before a failure stay written.
reference_image_outcome reference_load_image(int32_t width, int32_t height, cell_state* plane, int32_t center_x,
                                             int32_t center_y, const char* name);
