// Building the first generation: place_patterns places each image or RLE
// file of a list at its centre; load_image measures one image file, tests
// that it fits, and places it into the current plane.
//
// Both passes read the file in blocks and look at it a run of ordinary
// characters at a time (scan_text_block): the text rules, a carriage
// return that makes the byte after it plain and a Ctrl-Z that ends the
// file, are applied to the block, not to each character. The measuring
// pass stops as soon as what it has measured already sticks out, so an
// endless or huge file is refused after its first blocks.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "images/image_file.h"
#include "system/block_file.h"
#include "images/rle_file.h"
#include "system/zero_memory.h"

namespace {

// The measuring pass counts lines as a 5000-byte line buffer would: a piece
// is at most 4999 characters, line feed included, and the string end.
constexpr int64_t MEASURE_PIECE_LENGTH = 4999;
// Bytes read at a time: large enough that the system call costs little a
// byte, small enough to stay in the second-level cache, and the most that
// is read of a file that already sticks out.
constexpr size_t IMAGE_BLOCK_SIZE = 64 * 1024;
constexpr unsigned char LINE_FEED = '\n';
constexpr unsigned char CARRIAGE_RETURN = '\r';
constexpr unsigned char END_OF_TEXT = 0x1A;  // Ctrl-Z: ends a text file

// One image file being read: its descriptor, the block at hand and what
// the text rules carry from one block to the next. Bytes in memory are
// one block, the whole text.
struct image_input {
    block_file file;
    const text_source* source;
    const char* name;
    unsigned char* buffer;       // IMAGE_BLOCK_SIZE bytes, for a file
    const unsigned char* block;  // the buffer, or the bytes in memory
    size_t length;               // bytes of the block that were read
    int after_return;      // the last block ended in a carriage return: the next byte is plain
    int ended;             // a Ctrl-Z, the end of the file or a read error was met
    engine_error* error;
    int failed;            // a fault was found: the reading stops
};

struct image_size {
    int64_t width;  // the widest piece, line feed not counted
    int64_t lines;  // the number of pieces
};

// Records the fault with the file's name (the first fault is kept), and
// ends the reading: the file is closed, no block follows.
void fail_image(image_input* input, engine_fault fault, const char* format) {
    if (!input->failed) fail_with(input->error, fault, format, input->name);
    input->failed = 1;
    input->ended = 1;
    input->length = 0;
    close_block_file(&input->file);
}

// Opens the file and reads its first block. A file that cannot be opened,
// or whose first read fails (a folder opens but cannot be read), fails
// with the cannot-be-opened message. Bytes in memory are the first and
// only block.
void open_image(image_input* input, const text_source* source, unsigned char* buffer, engine_error* error) {
    input->file.descriptor = -1;
    input->source = source;
    input->name = source->name;
    input->buffer = buffer;
    input->block = buffer;
    input->after_return = 0;
    input->ended = 0;
    input->error = error;
    input->failed = 0;
    if (source->text != nullptr) {
        input->block = reinterpret_cast<const unsigned char*>(source->text);
        input->length = source->length;
        input->ended = 1;  // no block after this one
        return;
    }
    ptrdiff_t count = -1;
    if (open_block_file(&input->file, source->name)) count = read_block(&input->file, buffer, IMAGE_BLOCK_SIZE);
    if (count < 0) {
        input->length = 0;
        fail_image(input, FAULT_FILE, "Image file \"%s\" cannot be opened.\n");
        return;
    }
    input->length = static_cast<size_t>(count);
    if (count == 0) input->ended = 1;
}

// Reads the next block; returns 0 at the end. A read error ends the text
// as the end of the file would.
int read_next_block(image_input* input) {
    if (input->ended) return 0;
    ptrdiff_t count = read_block(&input->file, input->buffer, IMAGE_BLOCK_SIZE);
    input->length = count > 0 ? static_cast<size_t>(count) : 0;
    if (count <= 0) input->ended = 1;
    return count > 0;
}

// Nonzero when one of the eight bytes of word equals the byte repeated in
// every byte of pattern (the classic test for a zero byte, applied to the
// difference).
uint64_t holds_byte(uint64_t word, uint64_t pattern) {
    constexpr uint64_t ONES = 0x0101010101010101u, HIGHS = 0x8080808080808080u;
    uint64_t difference = word ^ pattern;
    return (difference - ONES) & ~difference & HIGHS;
}

bool is_special(unsigned char c) { return c == LINE_FEED || c == CARRIAGE_RETURN || c == END_OF_TEXT; }

// The index of the first line feed, carriage return or Ctrl-Z in
// bytes[from, end), or end: eight bytes a step, then byte by byte.
size_t find_special(const unsigned char* bytes, size_t from, size_t end) {
    constexpr uint64_t EVERY_BYTE = 0x0101010101010101u;
    size_t i = from;
    for (; i + 8 <= end; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        if (holds_byte(word, LINE_FEED * EVERY_BYTE) | holds_byte(word, CARRIAGE_RETURN * EVERY_BYTE) |
            holds_byte(word, END_OF_TEXT * EVERY_BYTE))
            break;
    }
    while (i < end && !is_special(bytes[i])) ++i;
    return i;
}

// Hands the characters of the block at hand to the visitor as the text
// rules give them: runs of characters that are neither a line feed nor an
// end (visitor.take_run) and line feeds (visitor.take_line_feed). A
// carriage return is skipped and the byte after it is taken unchanged,
// also across the end of a block; a Ctrl-Z ends the text.
template <typename Visitor>
void scan_text_block(image_input* input, Visitor* visitor) {
    const unsigned char* bytes = input->block;
    size_t length = input->length;
    size_t i = 0;
    if (input->after_return && length > 0) {
        input->after_return = 0;
        if (bytes[0] == LINE_FEED) {
            visitor->take_line_feed();
        } else {
            visitor->take_run(bytes, 1);
        }
        i = 1;
    }
    while (i < length && !input->failed) {
        size_t special = find_special(bytes, i, length);
        if (special > i) visitor->take_run(bytes + i, special - i);
        if (special == length) return;
        unsigned char c = bytes[special];
        if (c == LINE_FEED) {
            visitor->take_line_feed();
            i = special + 1;
        } else if (c == END_OF_TEXT) {
            input->ended = 1;
            return;
        } else if (special + 1 == length) {  // a carriage return at the end of the block
            input->after_return = 1;
            return;
        } else {
            unsigned char plain = bytes[special + 1];
            if (plain == LINE_FEED) {
                visitor->take_line_feed();
            } else {
                visitor->take_run(bytes + special + 1, 1);
            }
            i = special + 2;
        }
    }
}

// The sticks-out test of an image of the given size centred on
// (center_x, center_y). It grows with the size: once true, it stays true
// for any larger size, which lets the measuring pass stop early.
bool sticks_out(const cell_space* info, int64_t center_x, int64_t center_y, image_size size) {
    int64_t left = center_x - size.width / 2;
    int64_t top = center_y - size.lines / 2;
    return left < 0 || left + size.width > info->space_width || top < 0 || top + size.lines > info->space_height;
}

// The measuring pass's count: pieces end after a line feed, after 4999
// characters, or at the end of the file.
struct measure_visitor {
    image_size size{0, 0};
    int64_t piece = 0;  // characters of the piece being read

    void take_run(const unsigned char*, size_t count) {
        int64_t left = static_cast<int64_t>(count);
        while (piece + left >= MEASURE_PIECE_LENGTH) {  // pieces filled without a line feed
            left -= MEASURE_PIECE_LENGTH - piece;
            piece = 0;
            size.width = size.width > MEASURE_PIECE_LENGTH ? size.width : MEASURE_PIECE_LENGTH;
            ++size.lines;
        }
        piece += left;
    }
    void take_line_feed() {
        if (piece > size.width) size.width = piece;  // the 4999th character may be this line feed
        ++size.lines;
        piece = 0;
    }
    // What the file measures at the least, whatever comes after: the piece
    // being read is one more line, at least as wide as it is now.
    image_size get_least_size() const {
        image_size least = size;
        if (piece > 0) {
            if (piece > least.width) least.width = piece;
            ++least.lines;
        }
        return least;
    }
};

// The measuring pass over the whole file; ends the process with the
// sticks-out message as soon as the size measured so far sticks out.
image_size measure_image(const cell_space* info, image_input* input, int64_t center_x, int64_t center_y) {
    measure_visitor visitor;
    do {
        scan_text_block(input, &visitor);
        if (sticks_out(info, center_x, center_y, visitor.get_least_size())) {
            fail_image(input, FAULT_ARGUMENT, "Image file \"%s\" sticks out from the space.\n");
            break;
        }
    } while (read_next_block(input));
    return visitor.get_least_size();
}

// Writes the states of count characters into cells; any character that is
// not a state fails with the illegal-state message (the run is written all
// the same).
void place_run(image_input* input, cell_state* cells, const unsigned char* bytes, size_t count) {
    unsigned illegal = 0;
    for (size_t i = 0; i < count; ++i) {  // no branch, so that it runs on vectors
        unsigned c = bytes[i];
        unsigned digit = c - '0';
        illegal |= (c != ' ') & (digit > 8);
        cells[i] = c == ' ' ? 0 : static_cast<cell_state>(digit);
    }
    if (illegal) fail_image(input, FAULT_CONTENT, "Illegal state appeared in \"%s\".\n");
}

// The placing pass from (left, top). A cell that would fall outside the
// space (the file grew since it was measured, or a line longer than a
// piece) fails as sticking out: nothing is written outside. Of one
// character, being illegal is told before sticking out.
struct place_visitor {
    const cell_space* info;
    cell_state* plane;
    image_input* input;
    int64_t left;
    int64_t x, y;

    void take_run(const unsigned char* bytes, size_t count) {
        if (input->failed) return;
        int64_t room = y < info->space_height ? info->space_width - x : 0;
        size_t inside = static_cast<int64_t>(count) < room ? count : static_cast<size_t>(room);
        if (inside > 0) place_run(input, plane + y * info->space_width + x, bytes, inside);
        if (inside < count) {
            unsigned c = bytes[inside];
            if (c != ' ' && (c < '0' || c > '8')) fail_image(input, FAULT_CONTENT, "Illegal state appeared in \"%s\".\n");
            fail_image(input, FAULT_ARGUMENT, "Image file \"%s\" sticks out from the space.\n");
            return;
        }
        x += static_cast<int64_t>(count);
    }
    void take_line_feed() {
        ++y;
        x = left;
    }
};

// Called once the file was measured, found to fit and opened again:
// reads it block by block and writes its cells into plane with its top
// left corner at (left, top).
void place_image(const cell_space* info, cell_state* plane, image_input* input, int64_t left, int64_t top) {
    place_visitor visitor{info, plane, input, left, left, top};
    do {
        scan_text_block(input, &visitor);
    } while (!input->failed && read_next_block(input));
}

}  // namespace

int load_image(const cell_space* info, cell_state* cells, int32_t center_x, int32_t center_y,
               const text_source* file, engine_error* error) {
    unsigned char block[IMAGE_BLOCK_SIZE];
    image_input input;
    open_image(&input, file, block, error);
    if (input.failed) return 0;
    image_size size = measure_image(info, &input, center_x, center_y);
    close_block_file(&input.file);
    if (input.failed) return 0;
    open_image(&input, file, block, error);
    if (input.failed) return 0;
    place_image(info, cells + info->current_plane, &input, center_x - size.width / 2, center_y - size.lines / 2);
    close_block_file(&input.file);
    return !input.failed;
}

int split_image_names(char* image_file_names, char* names[MAX_IMAGE_FILES], engine_error* error) {
    int count = 0;
    char* rest = image_file_names;
    while (true) {
        if (count == MAX_IMAGE_FILES) return fail_with(error, FAULT_ARGUMENT, "Too many image files.\n");
        names[count++] = rest;
        char* comma = std::strchr(rest, ',');
        if (comma == nullptr) break;
        *comma = '\0';
        rest = comma + 1;
    }
    return count;
}

void find_image_center(const cell_space* info, int count, int index, int32_t* center_x,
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

int place_patterns(cell_space* space, const text_source* patterns, int count, engine_error* error) {
    if (count < 1 || count > MAX_IMAGE_FILES) return fail_with(error, FAULT_ARGUMENT, "Too many image files.\n");
    const size_t plane_bytes = static_cast<size_t>(space->space_width) * space->space_height * sizeof(cell_state);
    // The patterns go into the other plane, so that a failure leaves the
    // current one as it was; it is all 0 again afterwards either way.
    clear_memory(space->cells + space->next_plane, plane_bytes);
    cell_space other = *space;
    other.current_plane = space->next_plane;
    for (int i = 0; i < count; ++i) {
        int32_t center_x, center_y;
        find_image_center(space, count, i, &center_x, &center_y);
        const text_source* pattern = &patterns[i];
        int placed = is_rle_file_name(pattern->name)
                         ? load_rle(&other, space->cells, center_x, center_y, pattern, error)
                         : load_image(&other, space->cells, center_x, center_y, pattern, error);
        if (!placed) {
            // The plane before is gone: the next step computes every cell.
            clear_memory(space->cells + space->next_plane, plane_bytes);
            forget_step_memory(&space->memory);
            return 0;
        }
    }
    exchange_planes(space);
    clear_memory(space->cells + space->next_plane, plane_bytes);
    forget_step_memory(&space->memory);
    return 1;
}

int place_image_list(cell_space* space, char* image_file_names, engine_error* error) {
    char* names[MAX_IMAGE_FILES];
    int count = split_image_names(image_file_names, names, error);
    if (count == 0) return 0;
    text_source patterns[MAX_IMAGE_FILES];
    for (int i = 0; i < count; ++i) patterns[i] = make_file_source(names[i]);
    return place_patterns(space, patterns, count, error);
}
