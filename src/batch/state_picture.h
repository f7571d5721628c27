// Pictures of a generation for --png and the frames of --movie: one square
// block of cell_pixels pixels a cell, in the state colours of the window,
// with the generation in a corner under --label (picture_label.h); the
// pictures are written as PNG (png_file.h), the frames go to the movie
// row by row through the same row filler.
#pragma once

#include <cstdint>
#include <vector>

#include "batch/picture_label.h"
#include "space/cell_space.h"

// The row of pixels a picture is built in, made once for the run.
struct picture_rows {
    int32_t cell_pixels;
    int32_t label;             // 1: --label
    std::vector<uint8_t> row;  // W x cell_pixels pixels of red, green, blue
};

// One picture being made: what fill_picture_row reads.
struct picture_source {
    const cell_space* info;
    const cell_state* plane;
    int32_t cell_pixels;
    picture_label label;
};

// Called once before the first picture.
void set_up_picture_rows(const cell_space* info, int32_t cell_pixels, int32_t label, picture_rows* rows);

// The source of the picture of the plane at current_plane of cells, which
// shows generation.
picture_source make_picture_source(const cell_space* info, const cell_state* cells, const picture_rows* rows,
                                   int64_t generation);

// Called for the pixel rows of a picture in order from 0 (source is a
// picture_source): fills row y. The row keeps what the call before left
// in it, which is given again where it is the same.
void fill_picture_row(const void* source, uint32_t y, uint8_t* row);

// Writes the plane at current_plane of cells as a picture of generation
// into file_name, safely (the safe file writer). Returns 1 when written;
// otherwise writes a message naming the file and why, leaves no file
// behind and returns 0.
int write_state_picture(const cell_space* info, const cell_state* cells, picture_rows* rows, int64_t generation,
                        const char* file_name);
