// The picture of a generation: each cell row becomes cell_pixels equal
// pixel rows, built once and given again.
#include "batch/state_picture.h"

#include <cstddef>

#include "batch/png_file.h"
#include "images/state_colors.h"

namespace {

struct picture_source {
    const cell_space* info;
    const int32_t* plane;
    int32_t cell_pixels;
};

// Pixel row y: the cells of cell row y / cell_pixels. The row is built
// at the first pixel row of a cell row and left as it is for the others.
void fill_picture_row(const void* source, uint32_t y, uint8_t* row) {
    const auto* picture = static_cast<const picture_source*>(source);
    if (y % static_cast<uint32_t>(picture->cell_pixels) != 0) return;
    const int32_t width = picture->info->space_width;
    const int32_t* cell = picture->plane + static_cast<int64_t>(y / static_cast<uint32_t>(picture->cell_pixels)) * width;
    for (int32_t x = 0; x < width; ++x) {
        const int* rgb = STATE_RGB[cell[x]];
        for (int32_t p = 0; p < picture->cell_pixels; ++p) {
            *row++ = static_cast<uint8_t>(rgb[0]);
            *row++ = static_cast<uint8_t>(rgb[1]);
            *row++ = static_cast<uint8_t>(rgb[2]);
        }
    }
}

}  // namespace

void set_up_picture_rows(const cell_space* info, int32_t cell_pixels, picture_rows* rows) {
    rows->cell_pixels = cell_pixels;
    rows->row.assign(static_cast<size_t>(info->space_width) * static_cast<size_t>(cell_pixels) * 3, 0);
}

int write_state_picture(const cell_space* info, const int32_t* cells, picture_rows* rows,
                        const char* file_name) {
    const picture_source source = {info, cells + info->current_plane, rows->cell_pixels};
    const uint32_t side = static_cast<uint32_t>(rows->cell_pixels);
    return write_png_file(file_name, static_cast<uint32_t>(info->space_width) * side,
                          static_cast<uint32_t>(info->space_height) * side, fill_picture_row, &source,
                          rows->row.data());
}
