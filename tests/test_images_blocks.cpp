// The image reader against the literal one of tests/reference: the same
// cells, or the same one of the three messages, for files whose text rules
// fall across the reader's blocks (a carriage return as the last byte of a
// block, a Ctrl-Z as the first of the next, a measuring piece of 4999
// characters cut by a block end) and for random files of all sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/ending_engine.h"
#include "space/cell_space.h"
#include "images/image_file.h"
#include "reference/reference_image.h"
#include "support/files.h"

namespace {

// The reader's block: its boundaries are where the cases below put their
// carriage returns and Ctrl-Zs.
constexpr size_t BLOCK = 64 * 1024;

struct image_case {
    std::string what;
    std::string content;
    int32_t width, height;  // the space
};

// A temporary folder for the case files, removed with everything in it.
struct case_folder {
    std::string path = make_temp_dir();
    ~case_folder() { std::filesystem::remove_all(path); }
};

const char* message_of(reference_image_outcome outcome) {
    switch (outcome) {
        case REFERENCE_IMAGE_CANNOT_BE_OPENED: return "cannot be opened";
        case REFERENCE_IMAGE_STICKS_OUT: return "sticks out from the space";
        case REFERENCE_IMAGE_ILLEGAL_STATE: return "Illegal state appeared in";
        default: return "";
    }
}

// Runs load_image and the literal reader on the case: equal planes when the
// literal one places the image, else load_image ends with that message.
void expect_same_as_literal(const case_folder& folder, const image_case& c) {
    SCOPED_TRACE(c.what);
    std::string name = folder.path + "/case.img";
    write_file(name, c.content);
    size_t cells_in_plane = static_cast<size_t>(c.width) * c.height;
    std::vector<cell_state> expected(cells_in_plane, 9);  // 9: a cell that nothing wrote
    reference_image_outcome outcome =
        reference_load_image(c.width, c.height, expected.data(), c.width / 2, c.height / 2, name.c_str());
    cell_space info;
    info = make_cell_space_size(200, 200);
    info.space_width = c.width;
    info.space_height = c.height;
    info.next_plane = static_cast<int32_t>(cells_in_plane);
    std::vector<cell_state> cells(2 * cells_in_plane, 9);
    if (outcome == REFERENCE_IMAGE_PLACED) {
        load_image(&info, cells.data(), c.width / 2, c.height / 2, name.c_str());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), cells.begin()));
    } else {
        EXPECT_EXIT(load_image(&info, cells.data(), c.width / 2, c.height / 2, name.c_str()),
                    testing::ExitedWithCode(1), message_of(outcome));
    }
}

// Lines of `length` state characters and a line feed, `count` of them.
std::string lines_of(size_t length, size_t count, char state = '3') {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += std::string(length, state) + "\n";
    return text;
}

// Blank-and-digit lines of 255 characters and a line feed up to exactly
// `offset` bytes: the byte after this prefix lies at that offset.
std::string prefix_to(size_t offset) {
    std::string text = lines_of(255, offset / 256, '5');
    text += std::string(offset - text.size(), '6');
    return text;
}

TEST(ImageBlocks, TextRulesAcrossBlockBoundariesReadAsTheLiteralReader) {
    case_folder folder;
    const std::string cr = "\r";
    const std::vector<image_case> cases = {
        {"CR LF split by the block end", prefix_to(BLOCK - 1) + cr + "\n1234\n", 300, 300},
        {"CR then a plain CR across the end", prefix_to(BLOCK - 1) + cr + "\r\n", 300, 300},
        {"CR then a plain Ctrl-Z across the end", prefix_to(BLOCK - 1) + cr + "\x1a\n", 300, 300},
        {"CR then a digit across the end", prefix_to(BLOCK - 1) + cr + "7\n", 300, 300},
        {"CR as the very last byte of a block-sized file", prefix_to(BLOCK - 1) + cr, 300, 300},
        {"Ctrl-Z as the first byte of the second block", prefix_to(BLOCK) + "\x1a" + "999999\n", 300, 300},
        {"Ctrl-Z as the last byte of the first block", prefix_to(BLOCK - 1) + "\x1a" + "99\n", 300, 300},
        {"an illegal byte as the first of the second block", prefix_to(BLOCK) + "9\n", 300, 300},
        {"an illegal byte on the space's last row", prefix_to(BLOCK) + "9\n", 300, 257},
        {"a line of 4999 characters across the end, LF at 4999", prefix_to(BLOCK - 2000) + std::string(4998, '2') + "\n", 5000, 300},
        {"a line of 4999 and its line feed across the end", prefix_to(BLOCK - 2000) + std::string(4999, '2') + "\n",
         5000, 300},
        // Measured as two pieces of 4999, so centred 2499 left of the
        // centre: it ends exactly on the last column of 14998.
        {"a line of 9998 across the block end, placed on one row",
         prefix_to(BLOCK - 10) + std::string(9998, '4') + "\n" + lines_of(9000, 10), 14998, 300},
        {"the same line where its row leaves the space", prefix_to(BLOCK - 10) + std::string(9998, '4') + "\n",
         14996, 300},
        {"two blocks of empty lines that just fit", std::string(2 * BLOCK, '\n'), 3, 2 * BLOCK},
        {"and one line too many", std::string(2 * BLOCK + 1, '\n'), 3, 2 * BLOCK},
        {"a wide first piece, then megabytes", std::string(300, '1') + lines_of(200, 20000), 299, 30000},
        {"CR LF on every line", [] {
             std::string text;
             for (int i = 0; i < 500; ++i) text += std::string(200, '8') + "\r\n";
             return text;
         }(), 300, 600},
    };
    for (const image_case& c : cases) expect_same_as_literal(folder, c);
}

// Random texts of state characters, line ends of both kinds, stray carriage
// returns and Ctrl-Zs, now and then an illegal byte or a line longer than a
// piece; the space is near the text's size, so all outcomes arise.
TEST(ImageBlocks, RandomTextsReadAsTheLiteralReader) {
    case_folder folder;
    std::mt19937_64 random(20261224);
    const std::string states = "012345678 ";
    int placed = 0;
    for (int round = 0; round < 40; ++round) {
        std::string text;
        size_t widest = 0, lines = 0;
        size_t line_count = random() % 400;
        for (size_t line = 0; line < line_count; ++line) {
            size_t length = random() % 10 == 0 ? 4990 + random() % 20 : random() % 400;
            for (size_t i = 0; i < length; ++i) {
                uint64_t pick = random() % 2000;
                if (pick == 0) {
                    text += '\r';  // a stray one: the next byte is plain
                } else if (pick == 1 && round % 4 == 0) {
                    text += "9";
                } else if (pick == 2 && round % 8 == 1) {
                    text += '\x1a';
                } else {
                    text += states[random() % states.size()];
                }
            }
            text += random() % 3 == 0 ? "\r\n" : "\n";
            widest = std::max(widest, length);
            ++lines;
        }
        int32_t width = static_cast<int32_t>(widest + random() % 12) + 1;
        int32_t height = static_cast<int32_t>(lines + random() % 12) + 1;
        if (random() % 4 == 0) width -= 2;  // now and then too narrow
        if (width < 1) width = 1;
        image_case c{"round " + std::to_string(round), text, width, height};
        expect_same_as_literal(folder, c);
        std::vector<cell_state> plane(static_cast<size_t>(width) * height);
        std::string name = folder.path + "/case.img";
        placed += reference_load_image(width, height, plane.data(), width / 2, height / 2, name.c_str()) ==
                  REFERENCE_IMAGE_PLACED;
    }
    EXPECT_GT(placed, 5);  // the comparison did reach the placed cells
}

}  // namespace
