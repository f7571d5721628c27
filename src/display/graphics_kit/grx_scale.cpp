// The window's layout and the box filter that shrinks the screen
// (grx_scale.h). Positions along an axis are counted in units of
// 1 / (screen side x picture side): a screen pixel is picture-side units
// long and a picture pixel screen-side units, so every overlap is a whole
// number and the weights are exact.
#include "display/graphics_kit/grx_scale.h"

#include <algorithm>

namespace {

// The screen pixels under picture pixel i along an axis of the screen's
// side long, shrunk to out_side: first and last, both included.
void find_covered(int64_t side, int64_t out_side, int64_t i, int32_t* first, int32_t* last) {
    *first = static_cast<int32_t>(i * side / out_side);
    *last = static_cast<int32_t>(((i + 1) * side - 1) / out_side);
}

// The length that screen pixel s and picture pixel i share, in the units
// above; they overlap (find_covered gave s for i).
int64_t get_overlap(int64_t side, int64_t out_side, int64_t i, int64_t s) {
    return std::min((s + 1) * out_side, (i + 1) * side) - std::max(s * out_side, i * side);
}

// The picture pixels that screen pixels first..last reach along an axis.
void find_reached(int64_t side, int64_t out_side, int64_t first, int64_t last, int32_t* from, int32_t* to) {
    *from = static_cast<int32_t>(first * out_side / side);
    *to = static_cast<int32_t>(((last + 1) * out_side - 1) / side);
}

// One picture pixel: the weighted sums of the three components of the
// screen pixels under it, divided by the pixel's whole area.
uint32_t shrink_pixel(const grx_indexed_picture* screen, int64_t out_width, int64_t out_height, int64_t i,
                      int64_t j) {
    int32_t x_first, x_last, y_first, y_last;
    find_covered(screen->width, out_width, i, &x_first, &x_last);
    find_covered(screen->height, out_height, j, &y_first, &y_last);
    uint64_t red = 0, green = 0, blue = 0;
    for (int32_t y = y_first; y <= y_last; ++y) {
        const uint8_t* row = screen->pixels + static_cast<size_t>(y) * static_cast<size_t>(screen->width);
        uint64_t row_red = 0, row_green = 0, row_blue = 0;
        for (int32_t x = x_first; x <= x_last; ++x) {
            uint64_t weight = static_cast<uint64_t>(get_overlap(screen->width, out_width, i, x));
            uint32_t colour = screen->palette[row[x]];
            row_red += weight * ((colour >> 16) & 0xff);
            row_green += weight * ((colour >> 8) & 0xff);
            row_blue += weight * (colour & 0xff);
        }
        uint64_t weight = static_cast<uint64_t>(get_overlap(screen->height, out_height, j, y));
        red += weight * row_red;
        green += weight * row_green;
        blue += weight * row_blue;
    }
    // The weights of a picture pixel add up to its area: screen width x
    // screen height units.
    uint64_t area = static_cast<uint64_t>(screen->width) * static_cast<uint64_t>(screen->height);
    auto mean = [area](uint64_t sum) { return static_cast<uint32_t>((sum + area / 2) / area); };
    return (mean(red) << 16) | (mean(green) << 8) | mean(blue);
}

}  // namespace

grx_layout plan_window_layout(int32_t screen_width, int32_t screen_height, int32_t area_width,
                              int32_t area_height) {
    grx_layout layout{};
    if (area_width >= screen_width && area_height >= screen_height) {
        layout.factor = std::min(area_width / screen_width, area_height / screen_height);
        layout.picture_width = screen_width;
        layout.picture_height = screen_height;
        layout.width = screen_width * layout.factor;
        layout.height = screen_height * layout.factor;
    } else if (int64_t{area_width} * screen_height <= int64_t{area_height} * screen_width) {
        layout.width = area_width;  // the width limits: the height follows, rounded
        int64_t height = (int64_t{screen_height} * area_width * 2 + screen_width) / (int64_t{screen_width} * 2);
        layout.height = static_cast<int32_t>(std::clamp<int64_t>(height, 1, area_height));
    } else {
        layout.height = area_height;
        int64_t width = (int64_t{screen_width} * area_height * 2 + screen_height) / (int64_t{screen_height} * 2);
        layout.width = static_cast<int32_t>(std::clamp<int64_t>(width, 1, area_width));
    }
    if (layout.factor == 0) {
        layout.picture_width = layout.width;
        layout.picture_height = layout.height;
    }
    layout.x = (area_width - layout.width) / 2;
    layout.y = (area_height - layout.height) / 2;
    return layout;
}

grx_area find_shrunk_area(const grx_indexed_picture* screen, int32_t out_width, int32_t out_height,
                          grx_area changed) {
    grx_area area;
    find_reached(screen->width, out_width, changed.x1, changed.x2, &area.x1, &area.x2);
    find_reached(screen->height, out_height, changed.y1, changed.y2, &area.y1, &area.y2);
    return area;
}

void shrink_screen_area(const grx_indexed_picture* screen, int32_t out_width, int32_t out_height, grx_area area,
                        uint32_t* out, ptrdiff_t stride) {
    for (int32_t j = area.y1; j <= area.y2; ++j) {
        uint32_t* line = out + static_cast<ptrdiff_t>(j - area.y1) * stride;
        for (int32_t i = area.x1; i <= area.x2; ++i) line[i - area.x1] = shrink_pixel(screen, out_width, out_height, i, j);
    }
}

void map_window_point(const grx_layout* layout, int32_t screen_width, int32_t screen_height, int32_t x, int32_t y,
                      int32_t* screen_x, int32_t* screen_y) {
    int64_t inside_x = std::clamp<int64_t>(x - layout->x, 0, layout->width - 1);
    int64_t inside_y = std::clamp<int64_t>(y - layout->y, 0, layout->height - 1);
    *screen_x = static_cast<int32_t>(inside_x * screen_width / layout->width);
    *screen_y = static_cast<int32_t>(inside_y * screen_height / layout->height);
}
