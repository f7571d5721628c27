// Pictures of a generation for --png: one square block of cell_pixels
// pixels a cell, in the state colours of the window, written as PNG
// (png_file.h).
#pragma once

#include <cstdint>
#include <vector>

#include "space/cell_space.h"

// The row of pixels a picture is built in, made once for the run.
struct picture_rows {
    int32_t cell_pixels;
    std::vector<uint8_t> row;  // W x cell_pixels pixels of red, green, blue
};

// Called once before the first picture.
void set_up_picture_rows(const cell_space* info, int32_t cell_pixels, picture_rows* rows);

// Writes the plane at current_plane of cells as a picture into file_name,
// safely (the safe file writer). Returns 1 when written; otherwise writes a message
// naming the file and why, leaves no file behind and returns 0.
int write_state_picture(const cell_space* info, const int32_t* cells, picture_rows* rows,
                        const char* file_name);
