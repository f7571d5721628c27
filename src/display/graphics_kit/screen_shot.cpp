// Shots of the kit's screen as binary PPM or PNG, red, green and blue bytes
// for each pixel, row by row from the top.
#include "display/graphics_kit/screen_shot.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "terminal/console.h"
#include "display/graphics_kit/grx_kit.h"

namespace {

// One screen row as red, green and blue bytes, through the palette;
// colors is room for the row's colours on the way.
void get_row_bytes(const grx_screen* screen, int32_t y, std::vector<uint32_t>* colors,
                   std::vector<unsigned char>* bytes) {
    const uint32_t* row = colors->data();
    convert_screen_pixels(screen, 0, y, screen->width, colors->data());
    for (int32_t x = 0; x < screen->width; ++x) {
        (*bytes)[3 * x] = static_cast<unsigned char>(row[x] >> 16);
        (*bytes)[3 * x + 1] = static_cast<unsigned char>(row[x] >> 8);
        (*bytes)[3 * x + 2] = static_cast<unsigned char>(row[x]);
    }
}

// Returns 1 when the whole PPM was written.
int write_ppm(const grx_screen* screen, FILE* file) {
    std::fprintf(file, "P6\n%d %d\n255\n", screen->width, screen->height);
    std::vector<uint32_t> colors(static_cast<size_t>(screen->width));
    std::vector<unsigned char> bytes(static_cast<size_t>(screen->width) * 3);
    for (int32_t y = 0; y < screen->height; ++y) {
        get_row_bytes(screen, y, &colors, &bytes);
        if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) return 0;
    }
    return 1;
}

// Returns 1 when the whole PNG was written. libpng reports its errors by a
// long jump back to here; the row buffers are made before it so that nothing
// needs unwinding.
int write_png(const grx_screen* screen, FILE* file) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return 0;
    png_infop info = png_create_info_struct(png);
    std::vector<uint32_t> colors(static_cast<size_t>(screen->width));
    std::vector<unsigned char> bytes(static_cast<size_t>(screen->width) * 3);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(screen->width), static_cast<png_uint_32>(screen->height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < screen->height; ++y) {
        get_row_bytes(screen, y, &colors, &bytes);
        png_write_row(png, bytes.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return 1;
}

// 1 when the file name asks for PNG.
int ends_with_png(const char* path) {
    size_t length = std::strlen(path);
    return length >= 4 && std::strcmp(path + length - 4, ".png") == 0;
}

}  // namespace

void write_screen_shot(const char* path) {
    const grx_screen* screen = get_kit_screen();
    if (screen->pixels == nullptr) end_with_message("GRX shot: there is no screen to write to \"%s\".\n", path);
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) end_with_message("GRX shot: \"%s\" cannot be opened.\n", path);
    int written = ends_with_png(path) ? write_png(screen, file) : write_ppm(screen, file);
    if (std::fclose(file) != 0 || !written) end_with_message("GRX shot: \"%s\" could not be written.\n", path);
}
