// Image files: text grids of state characters, one line a row ("0" or a
// blank for state 0, "1" to "8"). place_patterns builds the first
// generation from one to four of them, or RLE files, at fixed centres;
// write_image saves the current generation in the same format.
#pragma once

#include <cstdint>

#include "space/cell_space.h"
#include "system/engine_error.h"
#include "system/text_file.h"

// The most names an image list holds.
constexpr int MAX_IMAGE_FILES = 4;

// Called by place_image_list and by any front end that splits an image
// list itself. Splits image_file_names in place on its commas into names
// and returns how many there are (1 to MAX_IMAGE_FILES; an empty name
// counts). A fifth name, or a comma behind the fourth, returns 0 with
// "Too many image files.\n" in error, before any file is opened.
int split_image_names(char* image_file_names, char* names[MAX_IMAGE_FILES], engine_error* error);

// The centre at which entry index (from 0) of a list of count names is
// placed: the middle of the space for one name; for more, in list order,
// the centres of the upper left, lower right, upper right and lower left
// quarters.
void find_image_center(const cell_space* info, int count, int index, int32_t* center_x,
                       int32_t* center_y);

// The one placement of the first generation, for every front end. Sets
// every cell of space to 0, then places count patterns (1 to
// MAX_IMAGE_FILES) in list order, each at the centre find_image_center
// gives it: an RLE file (a name ending in ".rle", load_rle) or an image
// file (load_image). The new generation is current, the other plane all 0,
// the step memory forgotten (seed_step_memory may follow). Returns 1, or 0
// with the first failure in error; the current plane is then as before the
// call, the other plane 0 and the step memory forgotten, so that the next
// step gives what it would have given.
int place_patterns(cell_space* space, const text_source* patterns, int count, engine_error* error);

// place_patterns of the files of a comma-separated list (the programs'
// -image and --image), split in place by split_image_names.
int place_image_list(cell_space* space, char* image_file_names, engine_error* error);

// Called by place_patterns for each image file. Measures the text, tests
// that its rectangle centred on (center_x, center_y) fits in the space, and
// writes its cells into the current plane. Returns 1, or 0 with error
// filled in when the file cannot be opened, sticks out from the space or
// holds an illegal byte (the plane may then be partly written).
int load_image(const cell_space* info, cell_state* cells, int32_t center_x, int32_t center_y,
               const text_source* file, engine_error* error);

// Called by the save command. Writes the current generation into file_name,
// W characters (a blank for 0, digits 1 to 8) in each of H lines. Returns 1
// when the file was written whole, and 0 with error filled in when it
// could not be opened or written; the existing file of that name is then
// left as it was.
int write_image(const cell_space* info, const cell_state* cells, const char* file_name, engine_error* error);
