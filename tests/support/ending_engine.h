// The engine's fallible calls as the programs use them: each writes the
// engine's message and ends the process with its status when the call
// fails, as kessarin and kessarin-batch do. The tests that check messages
// and statuses with EXPECT_EXIT call these; the values themselves are
// checked by test_engine_lifetime.cpp.
#pragma once

#include <cstdint>

#include "images/image_file.h"
#include "images/rle_file.h"
#include "rules/rule_table.h"
#include "rules/rule_table_export.h"
#include "space/cell_space.h"

// load_rule from the file rule_file_name.
void load_rule(int32_t* rule_table, const char* rule_file_name);

// load_image and load_rle from the file file_name.
void load_image(const cell_space* info, cell_state* cells, int32_t center_x, int32_t center_y,
                const char* file_name);
void load_rle(const cell_space* info, cell_state* cells, int32_t center_x, int32_t center_y, const char* file_name);

// split_image_names, ending on too many names.
int split_image_names(char* image_file_names, char* names[MAX_IMAGE_FILES]);

// place_image_list on the arrays cells of info (a bare record): both
// planes cleared and the list placed into the plane at current_plane, the
// planes where they were.
void init_cell(cell_space* info, cell_state* cells, char* image_file_names);

// open_cell_space of one thread; the arrays and the step memory copied out
// and kept until the next call (the space of the call before is closed),
// the planes laid out in info.
void allocate_cell_arrays(cell_space* info, cell_state** cells, int32_t** ring_marks, step_memory* memory);

// The writers, writing the message of a failure and returning 0.
int write_image(const cell_space* info, const cell_state* cells, const char* file_name);
int write_rle(const cell_space* info, const cell_state* cells, const char* file_name, const rle_origin* origin);
int export_rule_table(const int32_t* rule_table, const char* file_name, const char* rule_name,
                      const char* rule_file_name);
