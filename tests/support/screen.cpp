// Reading PPM and PNG shots into plain 0xRRGGBB pixels.
#include "support/screen.h"

#include <png.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

// Skips blanks and "#" comments of a PPM header; reads one decimal number.
bool read_header_number(const std::string& data, size_t* at, int* number) {
    // Blanks and comments may alternate, so after each comment the search starts again.
    for (;;) {
        while (*at < data.size() && std::isspace(static_cast<unsigned char>(data[*at]))) ++*at;
        if (*at < data.size() && data[*at] == '#') {
            while (*at < data.size() && data[*at] != '\n') ++*at;
            continue;
        }
        break;
    }
    if (*at >= data.size() || !std::isdigit(static_cast<unsigned char>(data[*at]))) return false;
    // Digits are taken only while value is below 1000000, so it ends at 9999999 at most and fits
    // an int.
    long value = 0;
    while (*at < data.size() && std::isdigit(static_cast<unsigned char>(data[*at])) && value < 1000000)
        value = value * 10 + (data[(*at)++] - '0');
    *number = static_cast<int>(value);
    return true;
}

// A P6 file with a maximum of 255; 0 x 0 when it is anything else.
screen_image read_ppm(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    screen_image image;
    size_t at = 2;
    int width, height, maximum;
    // The calls run from left to right and each moves at past its number, so this order is the
    // order of the header's fields.
    if (data.compare(0, 2, "P6") != 0 || !read_header_number(data, &at, &width) ||
        !read_header_number(data, &at, &height) || !read_header_number(data, &at, &maximum) || maximum != 255)
        return image;
    ++at;  // the one blank after the header
    // Multiplied as size_t, since two large header numbers would overflow an int.
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Checked before the resize, so a header that promises more pixels than the file holds
    // allocates nothing.
    if (data.size() < at + 3 * count) return image;
    image.rgb.resize(count);
    for (size_t i = 0; i < count; ++i) {
        // Through unsigned char first: where char is signed, 0xFF would widen to 0xFFFFFFFF and
        // spoil the other colours.
        auto byte = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(data[at + 3 * i + k])); };
        // The bytes 255, 128, 0 become 0xFF8000.
        image.rgb[i] = (byte(0) << 16) | (byte(1) << 8) | byte(2);
    }
    // The size is set last, so the early returns above leave it as it was constructed.
    image.width = width;
    image.height = height;
    return image;
}

// Any PNG, turned into 8-bit red, green and blue by libpng.
screen_image read_png(const std::string& path) {
    screen_image image;
    png_image png{};
    // libpng checks the version before it reads, and wants the other fields zero.
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return image;
    // Set between the two libpng calls: it makes the second one convert to three bytes a pixel,
    // and PNG_IMAGE_SIZE below depends on it.
    png.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) {
        png_image_free(&png);
        return image;
    }
    size_t count = static_cast<size_t>(png.width) * png.height;
    image.rgb.resize(count);
    for (size_t i = 0; i < count; ++i)
        image.rgb[i] = (static_cast<uint32_t>(bytes[3 * i]) << 16) | (static_cast<uint32_t>(bytes[3 * i + 1]) << 8) |
                       bytes[3 * i + 2];
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    return image;
}

}  // namespace

screen_image read_screen_shot(const std::string& path) {
    // The length test comes first because size() - 4 would wrap around for a shorter path. The
    // ending is case-sensitive, and any other is read as PPM.
    bool png = path.size() >= 4 && path.compare(path.size() - 4, 4, ".png") == 0;
    return png ? read_png(path) : read_ppm(path);
}

uint32_t pixel_at(const screen_image& image, int x, int y) {
    // This also covers an empty image, where every x is at or past the width of 0.
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return NO_PIXEL;
    // Rows lie one after another from the top: in a 640 wide image, x 5 and y 2 give index 1285.
    return image.rgb[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)];
}
