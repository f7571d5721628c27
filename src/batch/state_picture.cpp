// The picture of a generation: each cell row becomes cell_pixels equal
// pixel rows, built once and given again, but where the label lies.
#include "batch/state_picture.h"

#include <cstddef>

#include "batch/png_file.h"
#include "images/state_colors.h"

void fill_picture_row(const void* source, uint32_t y, uint8_t* row) {
    const auto* picture = static_cast<const picture_source*>(source);
    const picture_label& label = picture->label;
    const int32_t row_y = static_cast<int32_t>(y);
    // Rows on the label and the first row after it are built again.
    const bool near_label = label.shown && row_y >= label.top && row_y <= label.top + label.height;
    // With 4 pixels a cell, rows 0, 4 and 8 are built and the rows between reuse what row already
    // holds. That works only while the caller passes the same buffer and goes down the picture in
    // order.
    if (y % static_cast<uint32_t>(picture->cell_pixels) == 0 || near_label) {
        const int32_t width = picture->info->space_width;
        const cell_state* cell =
            picture->plane + static_cast<int64_t>(y / static_cast<uint32_t>(picture->cell_pixels)) * width;
        uint8_t* pixel = row;
        for (int32_t x = 0; x < width; ++x) {
            // The state indexes the colour table unchecked, so the plane must hold valid states
            // only.
            const int* rgb = STATE_RGB[cell[x]];
            for (int32_t p = 0; p < picture->cell_pixels; ++p) {
                *pixel++ = static_cast<uint8_t>(rgb[0]);
                *pixel++ = static_cast<uint8_t>(rgb[1]);
                *pixel++ = static_cast<uint8_t>(rgb[2]);
            }
        }
    }
    // This comes after the cells, which would otherwise overwrite the label, and runs for reused
    // rows too.
    paint_label_row(&label, row_y, row);
}

void set_up_picture_rows(const cell_space* info, int32_t cell_pixels, int32_t label, picture_rows* rows) {
    rows->cell_pixels = cell_pixels;
    rows->label = label;
    // cell_pixels must be at least 1, as fill_picture_row divides by it; 300 cells of 4 pixels
    // take 3600 bytes.
    rows->row.assign(static_cast<size_t>(info->space_width) * static_cast<size_t>(cell_pixels) * 3, 0);
}

picture_source make_picture_source(const cell_space* info, const cell_state* cells, const picture_rows* rows,
                                   int64_t generation) {
    // The source borrows info and the cells, so both must outlive it. The plane is fixed here: a
    // later change of current_plane does not move it.
    picture_source source = {info, cells + info->current_plane, rows->cell_pixels, {}};
    if (rows->label) {
        set_picture_label(&source.label, generation, info->space_width * rows->cell_pixels,
                          info->space_height * rows->cell_pixels);
    }
    return source;
}

int write_state_picture(const cell_space* info, const cell_state* cells, picture_rows* rows, int64_t generation,
                        const char* file_name) {
    const picture_source source = make_picture_source(info, cells, rows, generation);
    const uint32_t side = static_cast<uint32_t>(rows->cell_pixels);
    // The local source is enough because write_png_file asks for its rows before it returns, from
    // 0 upwards as the reuse of rows needs. The buffer in rows is overwritten, so it serves one
    // picture at a time.
    return write_png_file(file_name, static_cast<uint32_t>(info->space_width) * side,
                          static_cast<uint32_t>(info->space_height) * side, fill_picture_row, &source,
                          rows->row.data());
}
