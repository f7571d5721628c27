// PNG pictures through libpng. libpng reports errors by a long jump back
// into write_rows, so that function owns nothing that needs destroying.
#include "batch/state_picture.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "batch/output_file.h"
#include "images/state_colors.h"
#include "system/console.h"

namespace {

// Pictures are made many times a run: fast compression over small files.
constexpr int PICTURE_COMPRESSION_LEVEL = 3;
constexpr size_t ERROR_TEXT_SIZE = 256;

struct picture_error {
    char text[ERROR_TEXT_SIZE];
};

void keep_error_and_jump(png_structp png, png_const_charp message) {
    auto* error = static_cast<picture_error*>(png_get_error_ptr(png));
    std::snprintf(error->text, sizeof error->text, "%s", message);
    png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

// Fills the pixel row of cell row y.
void fill_row(const space_info* info, const int32_t* cells, int32_t y, picture_rows* rows) {
    const int32_t* cell = cells + info->current_plane + static_cast<int64_t>(y) * info->space_width;
    uint8_t* pixel = rows->row.data();
    for (int32_t x = 0; x < info->space_width; ++x) {
        const int* rgb = STATE_RGB[cell[x]];
        for (int32_t p = 0; p < rows->cell_pixels; ++p) {
            *pixel++ = static_cast<uint8_t>(rgb[0]);
            *pixel++ = static_cast<uint8_t>(rgb[1]);
            *pixel++ = static_cast<uint8_t>(rgb[2]);
        }
    }
}

// Writes the whole picture to stream; 0 with error->text on failure.
int write_rows(const space_info* info, const int32_t* cells, picture_rows* rows, FILE* stream,
               picture_error* error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, keep_error_and_jump, ignore_warning);
    if (png == nullptr) return 0;
    png_infop png_info = png_create_info_struct(png);
    if (png_info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &png_info);
        return 0;
    }
    const uint32_t side = static_cast<uint32_t>(rows->cell_pixels);
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_init_io(png, stream);
    png_set_compression_level(png, PICTURE_COMPRESSION_LEVEL);
    png_set_IHDR(png, png_info, static_cast<uint32_t>(info->space_width) * side,
                 static_cast<uint32_t>(info->space_height) * side, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, png_info);
    for (int32_t y = 0; y < info->space_height; ++y) {
        fill_row(info, cells, y, rows);
        for (uint32_t p = 0; p < side; ++p) png_write_row(png, rows->row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &png_info);
    return 1;
}

}  // namespace

void set_up_picture_rows(const space_info* info, int32_t cell_pixels, picture_rows* rows) {
    rows->cell_pixels = cell_pixels;
    rows->row.assign(static_cast<size_t>(info->space_width) * static_cast<size_t>(cell_pixels) * 3, 0);
}

int write_state_picture(const space_info* info, const int32_t* cells, picture_rows* rows,
                        const char* file_name) {
    output_file file;
    if (!open_output_file(file_name, &file)) return 0;
    picture_error error;
    std::strcpy(error.text, "out of memory");
    if (!write_rows(info, cells, rows, file.stream, &error)) {
        write_message("File \"%s\" cannot be written: %s.\n", file_name, error.text);
        abandon_output_file(&file);
        return 0;
    }
    return finish_output_file(&file);
}
