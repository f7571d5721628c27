// PNG files of RGB pixels, written with libpng through the safe file
// writer. This file and png_file.cpp are the batch tool's only code that
// sees libpng; the pictures of generations and the plot both come here.
#pragma once

#include <cstdint>

// Fills row y of a picture: width pixels of red, green and blue into row.
using png_row_filler = void (*)(const void* source, uint32_t y, uint8_t* row);

// Writes a width x height picture into file_name, asking fill_row for
// each row in order (row holds width x 3 bytes and is the caller's).
// Returns 1 when written; otherwise writes a message naming the file and
// why, leaves nothing under the name and returns 0.
int write_png_file(const char* file_name, uint32_t width, uint32_t height, png_row_filler fill_row,
                   const void* source, uint8_t* row);
