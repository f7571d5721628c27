// Building the first generation: init_cell splits the name list and places
// each image at its centre; load_image measures one file, tests that it
// fits, and places it into the current plane.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "system/console.h"
#include "images/image_file.h"
#include "system/text_file.h"

namespace {

// The measuring pass reads lines through a 5000-byte buffer: a piece is at
// most 4999 characters, line feed included, and the string end.
constexpr int64_t MEASURE_PIECE_LENGTH = 4999;

struct image_size {
    int64_t width;  // the widest piece, line feed not counted
    int64_t lines;  // the number of pieces
};

void open_image(text_file* file, const char* file_name) {
    if (!open_text_file(file, file_name)) {
        end_with_message("Image file \"%s\" cannot be opened.\n", file_name);
    }
}

// The measuring pass: pieces end after a line feed, after 4999 characters,
// or at the end of the file.
image_size measure_image(text_file* file) {
    image_size size{0, 0};
    int64_t piece = 0;  // characters in the piece being read
    for (int c = read_text_byte(file); c != EOF; c = read_text_byte(file)) {
        ++piece;
        if (c == '\n' || piece == MEASURE_PIECE_LENGTH) {
            int64_t width = c == '\n' ? piece - 1 : piece;
            if (width > size.width) size.width = width;
            ++size.lines;
            piece = 0;
        }
    }
    if (piece > 0) {
        if (piece > size.width) size.width = piece;
        ++size.lines;
    }
    return size;
}

// The placing pass from (left, top). A cell that would fall outside the
// space (the file grew since it was measured, or a line longer than a
// piece) ends the run as sticking out: nothing is written outside.
void place_image(const space_info* info, int32_t* plane, text_file* file, int64_t left,
                 int64_t top, const char* file_name) {
    int64_t x = left;
    int64_t y = top;
    for (int c = read_text_byte(file); c != EOF; c = read_text_byte(file)) {
        if (c == '\n') {
            ++y;
            x = left;
            continue;
        }
        int32_t state;
        if (c == ' ' || c == '0') {
            state = 0;
        } else if (c >= '1' && c <= '8') {
            state = c - '0';
        } else {
            end_with_message("Illegal state appeared in \"%s\".\n", file_name);
        }
        if (x >= info->space_width || y >= info->space_height) {
            end_with_message("Image file \"%s\" sticks out from the space.\n", file_name);
        }
        plane[y * info->space_width + x] = state;
        ++x;
    }
}

}  // namespace

void load_image(space_info* info, int32_t* cells, int32_t center_x, int32_t center_y,
                const char* file_name) {
    text_file file;
    open_image(&file, file_name);
    image_size size = measure_image(&file);
    close_text_file(&file);
    open_image(&file, file_name);
    int64_t left = center_x - size.width / 2;
    int64_t top = center_y - size.lines / 2;
    if (left < 0 || left + size.width > info->space_width || top < 0 ||
        top + size.lines > info->space_height) {
        end_with_message("Image file \"%s\" sticks out from the space.\n", file_name);
    }
    place_image(info, cells + info->current_plane, &file, left, top, file_name);
    close_text_file(&file);
}

int split_image_names(char* image_file_names, char* names[MAX_IMAGE_FILES]) {
    int count = 0;
    char* rest = image_file_names;
    while (true) {
        if (count == MAX_IMAGE_FILES) end_with_message("Too many image files.\n");
        names[count++] = rest;
        char* comma = std::strchr(rest, ',');
        if (comma == nullptr) break;
        *comma = '\0';
        rest = comma + 1;
    }
    return count;
}

void find_image_center(const space_info* info, int count, int index, int32_t* center_x,
                       int32_t* center_y) {
    int64_t w = info->space_width;
    int64_t h = info->space_height;
    if (count == 1) {
        *center_x = static_cast<int32_t>(w / 2);
        *center_y = static_cast<int32_t>(h / 2);
        return;
    }
    // Upper left, lower right, upper right, lower left; 3 x W / 4 is the
    // product divided by 4, computed wide enough not to overflow.
    const int64_t quarters[MAX_IMAGE_FILES][2] = {{1, 1}, {3, 3}, {3, 1}, {1, 3}};
    *center_x = static_cast<int32_t>(quarters[index][0] * w / 4);
    *center_y = static_cast<int32_t>(quarters[index][1] * h / 4);
}

void init_cell(space_info* info, int32_t* cells, char* image_file_names) {
    size_t plane = static_cast<size_t>(info->space_width) * static_cast<size_t>(info->space_height);
    std::memset(cells + info->current_plane, 0, plane * sizeof(int32_t));
    std::memset(cells + info->next_plane, 0, plane * sizeof(int32_t));

    char* names[MAX_IMAGE_FILES];
    int count = split_image_names(image_file_names, names);
    for (int i = 0; i < count; ++i) {
        int32_t center_x, center_y;
        find_image_center(info, count, i, &center_x, &center_y);
        load_image(info, cells, center_x, center_y, names[i]);
    }
}
