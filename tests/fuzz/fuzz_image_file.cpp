// Fuzz target of the image reader. The first input byte chooses the space
// (its size, which plane is current) and how many times the image is named
// in the list given to place_image_list (1 to 4, or 5, which is too many);
// the rest of the input is the image file.
//
// place_image_list must either succeed, with every cell of the current
// plane 0 to 8 and the other plane 0, or fail with status 1 and a message,
// the current plane as it was. Where every line is shorter than a measuring
// piece, a literal placement written here from the file format says which
// of the two it must be and, when it succeeds, what each cell must hold.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "space/cell_space.h"
#include "fuzz_support.h"
#include "images/image_file.h"

namespace {

// Spaces of several shapes: tiny ones, the default, and ones wider than a
// measuring piece (4999 characters) where long lines can be placed at all.
struct space_size {
    int32_t width, height;
};
const space_size SPACE_SIZES[8] = {{1, 1}, {3, 2}, {2, 7}, {16, 16}, {200, 200}, {4999, 2}, {5001, 3}, {10000, 4}};

// The longest line the literal placement handles: a line of 4998
// characters and its line feed fill one measuring piece; longer lines are
// measured in pieces, which is the reader's own choice to make.
constexpr size_t LONGEST_PLAIN_LINE = 4998;

enum expected_end { ENDS_NORMALLY, ENDS_FATALLY, NOT_PREDICTED };

// The file read as text (read_input_text), cut into lines at line feeds.
std::vector<std::string> read_lines(const uint8_t* data, size_t size) {
    const std::string text = read_input_text(data, size);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Places the lines centred on (cx, cy) into plane as the file format says;
// returns how the reader must end.
expected_end place_literally(const std::vector<std::string>& lines, int64_t cx, int64_t cy,
                             const cell_space* info, std::vector<cell_state>* plane) {
    int64_t w = 0;
    for (const auto& line : lines) {
        if (line.size() > LONGEST_PLAIN_LINE) return NOT_PREDICTED;
        if (static_cast<int64_t>(line.size()) > w) w = static_cast<int64_t>(line.size());
    }
    int64_t n = static_cast<int64_t>(lines.size());
    int64_t left = cx - w / 2, top = cy - n / 2;
    if (left < 0 || left + w > info->space_width || top < 0 || top + n > info->space_height) return ENDS_FATALLY;
    for (int64_t j = 0; j < n; ++j) {
        const std::string& line = lines[static_cast<size_t>(j)];
        for (size_t i = 0; i < line.size(); ++i) {
            char c = line[i];
            if (c != ' ' && (c < '0' || c > '8')) return ENDS_FATALLY;
            int64_t x = left + static_cast<int64_t>(i), y = top + j;
            (*plane)[static_cast<size_t>(y * info->space_width + x)] = static_cast<cell_state>(c == ' ' ? 0 : c - '0');
        }
    }
    return ENDS_NORMALLY;
}

// The expected current plane after init_cell with the file named count
// times, and how init_cell must end.
expected_end place_list_literally(const std::vector<std::string>& lines, int count, const cell_space* info,
                                  std::vector<cell_state>* plane) {
    if (count > 4) return ENDS_FATALLY;  // too many image files
    const int64_t w = info->space_width, h = info->space_height;
    const int64_t centers[4][2] = {{w / 4, h / 4}, {3 * w / 4, 3 * h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}};
    if (count == 1) return place_literally(lines, w / 2, h / 2, info, plane);
    for (int i = 0; i < count; ++i) {
        expected_end end = place_literally(lines, centers[i][0], centers[i][1], info, plane);
        if (end != ENDS_NORMALLY) return end;
    }
    return ENDS_NORMALLY;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = make_input_path("image");
    if (size == 0) return 0;
    const space_size shape = SPACE_SIZES[data[0] & 7];
    const int count = (data[0] >> 3 & 7) % 5 + 1;
    const bool second_plane_current = (data[0] & 0x40) != 0;
    write_input(path, data + 1, size - 1);

    cell_space info = make_two_plane_space(shape.width, shape.height, second_plane_current);
    const size_t plane = static_cast<size_t>(shape.width) * static_cast<size_t>(shape.height);
    // Exactly two planes, filled with a value no state has, so that a cell
    // the placement failed to clear or a write outside the array shows.
    std::vector<cell_state> cells(2 * plane, 0xF9);
    info.cells = cells.data();

    std::string names = path;
    for (int i = 1; i < count; ++i) names += "," + path;
    std::vector<char> name_list(names.begin(), names.end());
    name_list.push_back('\0');

    begin_input();
    engine_error error;
    const bool ended = !place_image_list(&info, name_list.data(), &error);
    require(close_leftover_files() == 0, "the reader left a file open");
    if (ended) {
        require(error.status == 1 && error.message[0] != '\0', "a failure without its message and status 1");
        for (size_t i = 0; i < plane; ++i) {
            require(cells[info.current_plane + i] == 0xF9, "a failed placement changed the current plane");
        }
    }

    std::vector<cell_state> expected(plane, 0);
    expected_end prediction = place_list_literally(read_lines(data + 1, size - 1), count, &info, &expected);
    if (prediction != NOT_PREDICTED) {
        require(ended == (prediction == ENDS_FATALLY), "the reader ended otherwise than the file format says");
    }
    if (ended) return 0;
    const cell_state* current = cells.data() + info.current_plane;
    const cell_state* next = cells.data() + info.next_plane;
    for (size_t i = 0; i < plane; ++i) {
        require(current[i] >= 0 && current[i] < 9, "a placed cell out of range");
        require(next[i] == 0, "the other plane was written");
        if (prediction == ENDS_NORMALLY) require(current[i] == expected[i], "a cell placed otherwise than the file says");
    }
    return 0;
}
