// Screen shots read back for pixel tests: binary PPM (P6, as the memory
// driver's "shot" lines and ImageMagick write it) and PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct screen_image {
    int width = 0;   // 0 when the file could not be read
    int height = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB, row by row from the top
};

// pixel_at gives this for a point outside the image; it is no colour.
constexpr uint32_t NO_PIXEL = 0xff000000u;

// Reads a shot: PNG when path ends in ".png", PPM otherwise. An unreadable
// or malformed file gives an image of 0 x 0.
screen_image read_screen_shot(const std::string& path);

// The colour at (x, y), or NO_PIXEL when the point lies outside.
uint32_t pixel_at(const screen_image& image, int x, int y);
