// RLE pattern files, the run-length text that general cellular-automaton
// viewers read and write: a header "x = W, y = H[, rule = NAME]" and items
// of an optional count and a tag ("." or "b" for state 0, "A" to "H" for 1
// to 8, "o" for 1, "$" for a row end, "!" for the end).
//
// load_rle places one such file as an image file of x columns and y rows
// would be placed (rle_reader.cpp); write_rle saves the whole space with
// the torus suffix in its rule item (rle_writer.cpp).
#pragma once

#include <cstdint>

#include "space/cell_space.h"
#include "system/text_file.h"

// Whether file_name names an RLE file: it ends in ".rle".
int is_rle_file_name(const char* file_name);

// Called by place_patterns (image_file.h) for each RLE entry of a list, in
// its turn. Reads the header, tests that the x by y rectangle centred on
// (center_x, center_y) as an image file would be (left = center_x - x / 2,
// top = center_y - y / 2) fits in the space, sets that rectangle of the
// current plane to 0 and writes the file's cells into it. Returns 1, or 0
// with error filled in (a message naming the file, the line and the fault)
// when the file cannot be opened, sticks out, or is no RLE of states 0 to
// 8; the rectangle may then be partly written.
int load_rle(const cell_space* info, cell_state* cells, int32_t center_x, int32_t center_y,
             const text_source* file, engine_error* error);

// What the comment and the header of a saved RLE file tell about it.
struct rle_origin {
    const char* rule_name;       // NAME of "rule = NAME:TW,H", letters, digits, "-" and "_" only
    const char* rule_file_name;  // the rule file without its folders, for the comment
    uint64_t generation;         // for the comment
};

// Called by the save of the batch tool. Writes the current generation into
// file_name: a "#C" line with the generation and the rule file, the header
// with the torus suffix, and the cells in lines of at most 70 characters,
// trailing 0 cells of a row and trailing empty rows left out. Written
// through the safe file writer (system/safe_file.h) as a saved image file
// is. Returns 1 on success and 0 with error filled in when the file cannot
// be opened or written.
int write_rle(const cell_space* info, const cell_state* cells, const char* file_name, const rle_origin* origin,
              engine_error* error);
