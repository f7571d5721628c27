// Fuzz target of the RLE reader. The first input byte chooses the space
// (its size, which plane is current) and the centre the pattern is placed
// at (the centre of the space or one of the four centres of an image
// list); the rest of the input is the RLE file.
//
// load_rle must either succeed or fail with status 1 and a message; it
// must fail when the text holds no "!" at all. When it succeeds, what it wrote is one
// rectangle of states 0 to 8 centred as an image file of that size would
// be, holding the cells a literal decoding of the file written here gives;
// nothing else in either plane has changed, and that rectangle saved with
// write_rle and read back gives the same cells.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "space/cell_space.h"
#include "fuzz_support.h"
#include "images/rle_file.h"

namespace {

struct space_size {
    int32_t width, height;
};
const space_size SPACE_SIZES[8] = {{1, 1}, {3, 2}, {2, 7}, {16, 16}, {80, 3}, {200, 200}, {5, 90}, {300, 4}};

// A value no state has: cells that hold it afterwards were not written.
constexpr cell_state UNWRITTEN = 0xF9;

struct rectangle {
    int64_t left, top, width, height;  // width 0: nothing was written
};

// The bounding box of the cells of plane that were written.
rectangle find_written(const std::vector<cell_state>& cells, size_t plane, int32_t w, int32_t h) {
    int64_t left = w, top = h, right = -1, bottom = -1;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            if (cells[plane + static_cast<size_t>(y) * w + x] == UNWRITTEN) continue;
            if (x < left) left = x;
            if (x > right) right = x;
            if (y < top) top = y;
            if (y > bottom) bottom = y;
        }
    }
    if (right < 0) return {0, 0, 0, 0};
    return {left, top, right - left + 1, bottom - top + 1};
}

// The cells of an RLE text that was accepted, decoded literally from the
// format: the header is the first line that is neither a "#" line nor
// blank; after it, counts and tags up to "!", blanks between them.
std::vector<cell_state> decode_literally(const std::string& text, int64_t* width, int64_t* height) {
    size_t start = 0;
    while (text[start] == '#' || text.find_first_not_of(" \t\v\f", start) == text.find('\n', start)) {
        start = text.find('\n', start) + 1;
    }
    size_t end = text.find('\n', start);
    long long x = 0, y = 0;
    std::sscanf(text.substr(start, end - start).c_str(), " x = %lld , y = %lld", &x, &y);
    *width = x;
    *height = y;
    std::vector<cell_state> cells(static_cast<size_t>(x * y), 0);
    int64_t count = 0, row = 0, column = 0;
    for (size_t i = end + 1; text[i] != '!'; ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            count = count * 10 + (c - '0');
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f') continue;
        int64_t n = count == 0 ? 1 : count;
        count = 0;
        if (c == '$') {
            row += n;
            column = 0;
            continue;
        }
        int32_t state = c == '.' || c == 'b' ? 0 : c == 'o' ? 1 : c - 'A' + 1;
        for (; n > 0; --n) cells[static_cast<size_t>(row * x + column++)] = static_cast<cell_state>(state);
    }
    return cells;
}

// Saves the rectangle as a space of its own size, reads the file back
// into a fresh space of that size and requires the same cells.
void check_round_trip(const std::vector<cell_state>& cells, size_t plane, int32_t space_width, const rectangle& box,
                      const std::string& saved) {
    const cell_space info = make_cell_space_size(static_cast<int32_t>(box.width), static_cast<int32_t>(box.height));
    const size_t size = static_cast<size_t>(box.width * box.height);
    std::vector<cell_state> pattern(2 * size, 0);
    for (int64_t y = 0; y < box.height; ++y) {
        for (int64_t x = 0; x < box.width; ++x) {
            pattern[static_cast<size_t>(y * box.width + x)] =
                cells[plane + static_cast<size_t>((box.top + y) * space_width + box.left + x)];
        }
    }
    rle_origin origin{"fuzz", "fuzz", 0};
    engine_error error;
    require(write_rle(&info, pattern.data(), saved.c_str(), &origin, &error) == 1, "the pattern could not be saved");
    std::vector<cell_state> again(2 * size, UNWRITTEN);
    begin_input();
    const text_source file = make_file_source(saved.c_str());
    const int read = load_rle(&info, again.data(), info.space_width / 2, info.space_height / 2, &file, &error);
    require(close_leftover_files() == 0, "the reader left a file open");
    require(read == 1, "a saved RLE file was refused");
    for (size_t i = 0; i < size; ++i) require(again[i] == pattern[i], "a saved RLE file read back otherwise");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = make_input_path("pattern.rle");
    static const std::string saved = path + ".saved.rle";
    if (size == 0) return 0;
    const space_size shape = SPACE_SIZES[data[0] & 7];
    const int64_t w = shape.width, h = shape.height;
    const int64_t centers[5][2] = {{w / 2, h / 2}, {w / 4, h / 4}, {3 * w / 4, 3 * h / 4}, {3 * w / 4, h / 4},
                                   {w / 4, 3 * h / 4}};
    const int64_t* center = centers[(data[0] >> 3 & 7) % 5];
    const bool second_plane_current = (data[0] & 0x40) != 0;
    write_input(path, data + 1, size - 1);

    cell_space info = make_two_plane_space(shape.width, shape.height, second_plane_current);
    const size_t plane = static_cast<size_t>(w * h);
    std::vector<cell_state> cells(2 * plane, UNWRITTEN);

    begin_input();
    engine_error error;
    const text_source file = make_file_source(path.c_str());
    const bool ended =
        !load_rle(&info, cells.data(), static_cast<int32_t>(center[0]), static_cast<int32_t>(center[1]), &file, &error);
    require(close_leftover_files() == 0, "the reader left a file open");
    if (ended) require(error.status == 1 && error.message[0] != '\0', "a failure without its message and status 1");
    const std::string text = read_input_text(data + 1, size - 1);
    if (text.find('!') == std::string::npos) require(ended, "a file without \"!\" was accepted");
    if (ended) return 0;

    const size_t current = static_cast<size_t>(info.current_plane), next = static_cast<size_t>(info.next_plane);
    for (size_t i = 0; i < plane; ++i) require(cells[next + i] == UNWRITTEN, "the other plane was written");
    rectangle box = find_written(cells, current, shape.width, shape.height);
    if (box.width == 0) return 0;
    for (int64_t y = box.top; y < box.top + box.height; ++y) {
        for (int64_t x = box.left; x < box.left + box.width; ++x) {
            int32_t state = cells[current + static_cast<size_t>(y * w + x)];
            require(state >= 0 && state <= 8, "the pattern's rectangle holds a cell that is no state");
        }
    }
    require(box.left == center[0] - box.width / 2 && box.top == center[1] - box.height / 2,
            "the pattern is not centred as an image file of its size");
    int64_t width = 0, height = 0;
    std::vector<cell_state> literal = decode_literally(text, &width, &height);
    require(box.width == width && box.height == height, "the written rectangle is not the header's x by y");
    for (int64_t y = 0; y < height; ++y) {
        for (int64_t x = 0; x < width; ++x) {
            require(cells[current + static_cast<size_t>((box.top + y) * w + box.left + x)] ==
                        literal[static_cast<size_t>(y * width + x)],
                    "a cell placed otherwise than the file says");
        }
    }
    check_round_trip(cells, current, shape.width, box, saved);
    return 0;
}
