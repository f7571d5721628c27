// libpng reports errors by a long jump back into write_rows, so that
// function owns nothing that needs destroying.
#include "batch/png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "batch/output_file.h"
#include "terminal/console.h"

namespace {

// Pictures are made many times a run: fast compression over small files.
constexpr int PNG_COMPRESSION_LEVEL = 3;
// libpng takes sides up to 2^31 - 1 once its default limit is lifted.
constexpr uint32_t PNG_LARGEST_SIDE = 0x7fffffff;
constexpr size_t ERROR_TEXT_SIZE = 256;

struct png_error_text {
    char text[ERROR_TEXT_SIZE];
};

// libpng's error handler: keeps the message for the caller's report and
// returns to the setjmp of write_png_file.
void keep_error_and_jump(png_structp png, png_const_charp message) {
    auto* error = static_cast<png_error_text*>(png_get_error_ptr(png));
    std::snprintf(error->text, sizeof error->text, "%s", message);
    png_longjmp(png, 1);
}

// libpng's warning handler: a warning does not stop the picture and is
// not shown.
void ignore_warning(png_structp, png_const_charp) {}

struct picture_job {
    uint32_t width, height;
    png_row_filler fill_row;
    const void* source;
    uint8_t* row;
};

// Writes the whole picture to stream; 0 with error->text on failure.
int write_rows(const picture_job* job, FILE* stream, png_error_text* error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, keep_error_and_jump, ignore_warning);
    if (png == nullptr) return 0;
    png_infop png_info = png_create_info_struct(png);
    if (png_info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &png_info);
        return 0;
    }
    png_set_user_limits(png, PNG_LARGEST_SIDE, PNG_LARGEST_SIDE);
    png_init_io(png, stream);
    png_set_compression_level(png, PNG_COMPRESSION_LEVEL);
    png_set_IHDR(png, png_info, job->width, job->height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, png_info);
    for (uint32_t y = 0; y < job->height; ++y) {
        job->fill_row(job->source, y, job->row);
        png_write_row(png, job->row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &png_info);
    return 1;
}

}  // namespace

int write_png_file(const char* file_name, uint32_t width, uint32_t height, png_row_filler fill_row,
                   const void* source, uint8_t* row) {
    output_file file;
    if (!open_output_file(file_name, &file)) return 0;
    png_error_text error;
    std::strcpy(error.text, "out of memory");
    const picture_job job = {width, height, fill_row, source, row};
    if (!write_rows(&job, file.stream, &error)) {
        abandon_output_file(&file);
        write_message("File \"%s\" cannot be written: %s.\n", file_name, error.text);
        return 0;
    }
    return finish_output_file(&file);
}
