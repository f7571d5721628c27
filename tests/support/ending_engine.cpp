// The engine's calls that end on failure, for the tests (ending_engine.h).
#include "support/ending_engine.h"

#include <cstring>

#include "terminal/console.h"

// Each wrapper here overloads an engine call but keeps the engine_error to itself; the argument
// lists differ, so the inner call reaches the engine and does not recurse. The loaders,
// split_image_names, init_cell and allocate_cell_arrays pass a failure to end_on_engine_error,
// while the three writers print its message and return 0. init_cell and allocate_cell_arrays also
// translate between a cell_space and the separate arrays that the tests hold.
void load_rule(int32_t* rule_table, const char* rule_file_name) {
    engine_error error;
    const text_source source = make_file_source(rule_file_name);
    if (!load_rule(rule_table, &source, &error)) end_on_engine_error(&error);
}

void load_image(const cell_space* info, cell_state* cells, int32_t center_x, int32_t center_y,
                const char* file_name) {
    engine_error error;
    const text_source source = make_file_source(file_name);
    if (!load_image(info, cells, center_x, center_y, &source, &error)) end_on_engine_error(&error);
}

void load_rle(const cell_space* info, cell_state* cells, int32_t center_x, int32_t center_y, const char* file_name) {
    engine_error error;
    const text_source source = make_file_source(file_name);
    if (!load_rle(info, cells, center_x, center_y, &source, &error)) end_on_engine_error(&error);
}

int split_image_names(char* image_file_names, char* names[MAX_IMAGE_FILES]) {
    engine_error error;
    int count = split_image_names(image_file_names, names, &error);
    // Zero is the failure sign here, so a caller only goes on with a count other than 0.
    if (count == 0) end_on_engine_error(&error);
    return count;
}

void init_cell(cell_space* info, cell_state* cells, char* image_file_names) {
    // Work on a copy, so that info keeps its current_plane even when placing the list switches
    // planes in the copy.
    cell_space space = *info;
    space.cells = cells;
    space.memory = step_memory{};
    engine_error error;
    if (!place_image_list(&space, image_file_names, &error)) end_on_engine_error(&error);
    // The planes are offsets into cells. If info has 0 and a 4 x 3 list ended at 12, the 12 cells
    // are copied back to 0 and those at 12 are zeroed, so the record of the caller stays right.
    if (space.current_plane != info->current_plane) {  // the list went into the other plane
        const size_t bytes = static_cast<size_t>(info->space_width) * info->space_height * sizeof(cell_state);
        std::memcpy(cells + info->current_plane, cells + space.current_plane, bytes);
        std::memset(cells + space.current_plane, 0, bytes);
    }
}

void allocate_cell_arrays(cell_space* info, cell_state** cells, int32_t** ring_marks, step_memory* memory) {
    engine_error error;
    // Kept for the rest of the process, as the programs keep theirs.
    static cell_space* space = nullptr;
    // The arrays handed out by the previous call belong to this space, so a test must be done with
    // them before it calls again.
    close_cell_space(space);
    space = open_cell_space(info->space_width, info->space_height, 1, &error);
    if (space == nullptr) end_on_engine_error(&error);
    *cells = space->cells;
    *ring_marks = space->ring_marks;
    *memory = space->memory;
    info->current_plane = space->current_plane;
    info->next_plane = space->next_plane;
}

int write_image(const cell_space* info, const cell_state* cells, const char* file_name) {
    engine_error error;
    if (write_image(info, cells, file_name, &error)) return 1;
    // The message goes through "%s", so a percent sign in it is not read as a conversion.
    write_message("%s", error.message);
    return 0;
}

int write_rle(const cell_space* info, const cell_state* cells, const char* file_name, const rle_origin* origin) {
    engine_error error;
    if (write_rle(info, cells, file_name, origin, &error)) return 1;
    write_message("%s", error.message);
    return 0;
}

int export_rule_table(const int32_t* rule_table, const char* file_name, const char* rule_name,
                      const char* rule_file_name) {
    engine_error error;
    if (export_rule_table(rule_table, file_name, rule_name, rule_file_name, &error)) return 1;
    write_message("%s", error.message);
    return 0;
}
