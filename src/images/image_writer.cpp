// Saving a generation: write_image writes the current plane as an image
// file through the safe file writer (system/safe_file.h), so that a save
// that fails (a full disk, a size limit) leaves the old file of that name
// as it was, and a save that is interrupted leaves nothing beside it.
#include <cstdint>
#include <vector>

#include "images/image_file.h"
#include "system/safe_file.h"

namespace {

// The save's two failures; each returns write_image's 0.
int report_not_opened(const char* file_name, engine_error* error) {
    return fail_with(error, FAULT_FILE, "Image file \"%s\" cannot be opened.\n", file_name);
}

int report_not_written(const char* file_name, engine_error* error) {
    return fail_with(error, FAULT_FILE, "Image file \"%s\" cannot be written.\n", file_name);
}

// One row as text: a blank for state 0, "1" to "8" for the others, and the
// line end. A plain loop that the compiler turns into vector code.
void format_row(const cell_state* row, int32_t width, char* text) {
    for (int32_t x = 0; x < width; ++x) text[x] = static_cast<char>(row[x] == 0 ? ' ' : '0' + row[x]);
    text[width] = '\n';
}

}  // namespace

int write_image(const cell_space* info, const cell_state* cells, const char* file_name, engine_error* error) {
    safe_file file;
    if (!open_safe_file(&file, file_name)) return report_not_opened(file_name, error);
    const int32_t width = info->space_width;
    const cell_state* plane = cells + info->current_plane;
    std::vector<char> text(static_cast<size_t>(width) + 1);
    for (int32_t y = 0; y < info->space_height; ++y) {
        format_row(plane + static_cast<int64_t>(y) * width, width, text.data());
        write_safe_file(&file, text.data(), text.size());
    }
    if (!finish_safe_file(&file)) return report_not_written(file_name, error);
    return 1;
}
