// Image files: text grids of state characters, one line a row ("0" or a
// blank for state 0, "1" to "8"). init_cell builds the first generation from
// one to four of them at fixed centres; write_image saves the current
// generation in the same format.
#pragma once

#include <cstdint>

#include "driver/space_info.h"

// The most names an image list holds.
constexpr int MAX_IMAGE_FILES = 4;

// Called by init_cell and by any front end that places an image list
// itself. Splits image_file_names in place on its commas into names and
// returns how many there are (1 to MAX_IMAGE_FILES; an empty name counts).
// A fifth name, or a comma behind the fourth, writes "Too many image
// files." and ends the process before any file is opened; nothing waits.
int split_image_names(char* image_file_names, char* names[MAX_IMAGE_FILES]);

// The centre at which entry index (from 0) of a list of count names is
// placed: the middle of the space for one name; for more, in list order,
// the centres of the upper left, lower right, upper right and lower left
// quarters.
void find_image_center(const space_info* info, int count, int index, int32_t* center_x,
                       int32_t* center_y);

// Called once at start-up. Clears both planes of cells, splits
// image_file_names in place on its commas (at most four names) and places
// each image with load_image at the centre its position in the list gives.
// Ends the process with a message on any failure.
void init_cell(space_info* info, int32_t* cells, char* image_file_names);

// Called by init_cell for each name. Measures the file, tests that its
// rectangle centred on (center_x, center_y) fits in the space, and writes its
// cells into the current plane. Ends the process with a message when the
// file cannot be opened, sticks out from the space or holds an illegal byte.
void load_image(space_info* info, int32_t* cells, int32_t center_x, int32_t center_y,
                const char* file_name);

// Called by the save command. Writes the current generation into file_name,
// W characters (a blank for 0, digits 1 to 8) in each of H lines. Returns 1
// when the file was written whole and 0 when it could not be opened or
// written; on failure it has written its message and the existing file of
// that name is left as it was.
int write_image(space_info* info, const int32_t* cells, const char* file_name);
