// Reading an RLE file: the lines before the header, the header, the test
// that the pattern fits, and the items up to "!". Every fault stops the
// reading with a message that names the file, the line and what was wrong,
// which load_rle returns to its caller.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "images/rle_file.h"
#include "rules/rule_table.h"
#include "space/cell_space.h"
#include "system/text_file.h"

namespace {

// The largest count and the largest header size: what a signed 32-bit
// number holds, as the space's own sizes.
constexpr int64_t LARGEST_NUMBER = INT32_MAX;
// The longest line before the pattern (comments, blank lines, the header),
// without its line end: far beyond any comment people write, and small
// enough that an endless line (/dev/zero) is refused at once.
constexpr size_t LONGEST_LINE = 65536;
// States 1 to 24 are the letters A to X; two-character tags (a prefix p to
// y and a letter) stand for 25 and above.
constexpr int LETTER_STATES = 24;
constexpr int HIGHEST_STATE = NUM_STATES - 1;

// The file being read and the line of the byte read last.
struct rle_source {
    text_file file;
    const char* name;
    int64_t line;
    int after_line_end;  // the byte read last was a line feed
    engine_error* error;
    int failed;          // a fault was found: the reading stops
};

// Records the fault with the file, the line of the byte read last, and
// what; the first fault is kept. Returns 0.
int fail(rle_source* source, const std::string& what) {
    if (!source->failed) {
        fail_with(source->error, FAULT_CONTENT, "RLE file \"%s\", line %lld: %s.\n", source->name,
                  static_cast<long long>(source->line), what.c_str());
    }
    source->failed = 1;
    return 0;
}

// The next byte of the text (EOF at its end), counting the lines.
int read_byte(rle_source* source) {
    int c = read_text_byte(&source->file);
    if (c == EOF) return c;
    if (source->after_line_end) ++source->line;
    source->after_line_end = c == '\n';
    return c;
}

// What may stand between items: blanks and line breaks.
int is_blank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f'; }
int is_digit(int c) { return c >= '0' && c <= '9'; }

// The byte as a message shows it: itself when printable, else its code.
std::string show_byte(int c) {
    if (c > ' ' && c < 0x7f) return std::string("\"") + static_cast<char>(c) + "\"";
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", c);
    return std::string("the byte ") + code;
}

// The rest of the line after c, without its line feed; true when the line
// ended at the end of the file. A line longer than LONGEST_LINE fails as
// soon as its next byte is read (true, as nothing more is read).
bool read_rest_of_line(rle_source* source, int c, std::string* line) {
    line->clear();
    for (; c != EOF && c != '\n'; c = read_byte(source)) {
        if (line->size() == LONGEST_LINE) {
            fail(source, "a line longer than " + std::to_string(LONGEST_LINE) + " bytes before the pattern");
            return true;
        }
        line->push_back(static_cast<char>(c));
    }
    return c == EOF;
}

// Reads lines up to the header and returns it; "#" lines and blank lines
// before it are skipped. Without a header it fails and returns "".
std::string read_header_line(rle_source* source) {
    std::string line;
    while (true) {
        int c = read_byte(source);
        if (c == EOF) {
            fail(source, "no header \"x = WIDTH, y = HEIGHT\"");
            return std::string();
        }
        bool at_end = read_rest_of_line(source, c, &line);
        if (source->failed) return std::string();
        bool blank = line.find_first_not_of(" \t\v\f") == std::string::npos;
        if (!blank && line[0] != '#') return line;
        if (at_end) {
            fail(source, "no header \"x = WIDTH, y = HEIGHT\"");
            return std::string();
        }
    }
}

// A cursor over the header line.
struct header_cursor {
    const std::string* text;
    size_t at;
};

// Moves the cursor past blanks.
void skip_blanks(header_cursor* cursor) {
    while (cursor->at < cursor->text->size() && is_blank((*cursor->text)[cursor->at])) ++cursor->at;
}

// Takes word (after blanks) when it comes next.
bool take_word(header_cursor* cursor, const char* word) {
    skip_blanks(cursor);
    size_t length = std::strlen(word);
    if (cursor->text->compare(cursor->at, length, word) != 0) return false;
    cursor->at += length;
    return true;
}

// What take_size returns when the size is not there, and when it is larger
// than LARGEST_NUMBER.
constexpr int64_t NO_SIZE = -1, TOO_LARGE = -2;

// Takes "NAME = number" and leaves its digits in *digits; NO_SIZE or
// TOO_LARGE when the number is not there or too large.
int64_t take_size(header_cursor* cursor, const char* name, std::string* digits) {
    if (!take_word(cursor, name) || !take_word(cursor, "=")) return NO_SIZE;
    skip_blanks(cursor);
    int64_t value = 0;
    size_t start = cursor->at;
    for (; cursor->at < cursor->text->size() && is_digit((*cursor->text)[cursor->at]); ++cursor->at) {
        if (value <= LARGEST_NUMBER) value = value * 10 + ((*cursor->text)[cursor->at] - '0');
    }
    *digits = cursor->text->substr(start, cursor->at - start);
    if (cursor->at == start) return NO_SIZE;
    return value > LARGEST_NUMBER ? TOO_LARGE : value;
}

// Fails on a size that take_size found missing or too large, naming a too
// large one as the header has it; returns 1 when the size is good.
int check_size(rle_source* source, int64_t size, const char* name, const std::string& digits,
               const char* malformed) {
    if (size == TOO_LARGE) {
        return fail(source, std::string("the header's ") + name + " = " + digits + " is larger than " +
                                std::to_string(LARGEST_NUMBER));
    }
    return size < 0 ? fail(source, malformed) : 1;
}

struct rle_size {
    int64_t width, height;
};

// "x = W, y = H" and, optionally, ", rule = NAME" with any NAME; fails
// (and the size means nothing) when the line is not that.
rle_size parse_header(rle_source* source, const std::string& line) {
    static const char* const malformed =
        "the header is not \"x = WIDTH, y = HEIGHT\" with an optional \", rule = NAME\"";
    header_cursor cursor{&line, 0};
    rle_size size;
    std::string digits;
    size.width = take_size(&cursor, "x", &digits);
    if (!check_size(source, size.width, "x", digits, malformed)) return size;
    if (!take_word(&cursor, ",")) {
        fail(source, malformed);
        return size;
    }
    size.height = take_size(&cursor, "y", &digits);
    if (!check_size(source, size.height, "y", digits, malformed)) return size;
    skip_blanks(&cursor);
    if (cursor.at == line.size()) return size;
    if (!take_word(&cursor, ",") || !take_word(&cursor, "rule") || !take_word(&cursor, "=")) {
        fail(source, malformed);
    }
    return size;  // the rule's name is the viewer's business
}

// The pattern's rectangle in the current plane.
struct rle_target {
    cell_state* plane;
    int64_t space_width;
    int64_t left, top;
    rle_size size;
};

// The state of a cell tag, or -1 when c is no cell tag. Tags of states
// above 8 fail (the state returned then means nothing).
int read_state(rle_source* source, int c) {
    if (c == '.' || c == 'b') return 0;
    if (c == 'o') return 1;
    if (c >= 'A' && c <= 'X') {
        int state = c - 'A' + 1;
        if (state > HIGHEST_STATE) fail(source, "state " + std::to_string(state) + " is above 8");
        return state;
    }
    if (c >= 'p' && c <= 'y') {
        int letter = read_byte(source);
        if (letter < 'A' || letter > 'X') return fail(source, show_byte(c) + " without a letter after it is no state");
        int state = (c - 'p' + 1) * LETTER_STATES + letter - 'A' + 1;
        fail(source, "state " + std::to_string(state) + " is above 8");
    }
    return -1;
}

// Reads the digits of a count that starts with c; leaves the first byte
// after them in *next. Fails (and returns 0) on a count of 0 or one too
// large.
int64_t read_count(rle_source* source, int c, int* next) {
    int64_t count = 0;
    for (; is_digit(c); c = read_byte(source)) {
        count = count * 10 + (c - '0');
        if (count > LARGEST_NUMBER) return fail(source, "a count larger than " + std::to_string(LARGEST_NUMBER));
    }
    if (count == 0) return fail(source, "a count of 0");
    *next = c;
    return count;
}

// Writes count cells of state at (x, row) of the pattern, after testing
// that they lie inside its rectangle; returns 0 when they do not.
int place_run(rle_source* source, const rle_target* target, int64_t row, int64_t x, int64_t count,
               int state) {
    if (row >= target->size.height) {
        return fail(source, "a cell below the last row (y = " + std::to_string(target->size.height) + ")");
    }
    if (x + count > target->size.width) {
        return fail(source, "row " + std::to_string(row + 1) + " is longer than x = " + std::to_string(target->size.width));
    }
    cell_state* cell = target->plane + (target->top + row) * target->space_width + target->left + x;
    for (int64_t i = 0; i < count; ++i) cell[i] = static_cast<cell_state>(state);
    return 1;
}

// The items after the header, up to "!"; returns 0 at the first fault.
int place_items(rle_source* source, const rle_target* target) {
    int64_t row = 0, x = 0;
    while (true) {
        int c = read_byte(source);
        while (is_blank(c)) c = read_byte(source);
        int64_t count = 1;
        if (is_digit(c)) {
            count = read_count(source, c, &c);
            if (source->failed) return 0;
            while (is_blank(c)) c = read_byte(source);
            if (is_digit(c)) return fail(source, "a count followed by another count");
        }
        if (c == EOF) return fail(source, "no \"!\" at the end of the pattern");
        if (c == '!') return 1;
        if (c == '$') {
            // Row ends past the last row are allowed; every row from there
            // on is the same, so the count stops growing at the last row.
            row = row + count < target->size.height ? row + count : target->size.height;
            x = 0;
            continue;
        }
        int state = read_state(source, c);
        if (source->failed) return 0;
        if (state < 0) return fail(source, show_byte(c) + " is no state");
        if (!place_run(source, target, row, x, count, state)) return 0;
        x += count;
    }
}

// Sets the pattern's whole rectangle to 0 before its cells are placed, as
// the cells the file leaves out are 0.
void clear_rectangle(const rle_target* target) {
    for (int64_t y = 0; y < target->size.height; ++y) {
        cell_state* row = target->plane + (target->top + y) * target->space_width + target->left;
        std::memset(row, 0, static_cast<size_t>(target->size.width) * sizeof(cell_state));
    }
}

}  // namespace

int is_rle_file_name(const char* file_name) {
    size_t length = std::strlen(file_name);
    return length >= 4 && std::strcmp(file_name + length - 4, ".rle") == 0;
}

int load_rle(const cell_space* info, cell_state* cells, int32_t center_x, int32_t center_y,
             const text_source* file, engine_error* error) {
    rle_source source{{}, file->name, 1, 0, error, 0};
    if (!open_text_file(&source.file, file)) {
        return fail_with(error, FAULT_FILE, "RLE file \"%s\" cannot be opened.\n", file->name);
    }
    rle_target target;
    std::string header = read_header_line(&source);
    if (!source.failed) target.size = parse_header(&source, header);
    if (source.failed) {
        close_text_file(&source.file);
        return 0;
    }
    target.plane = cells + info->current_plane;
    target.space_width = info->space_width;
    target.left = center_x - target.size.width / 2;
    target.top = center_y - target.size.height / 2;
    if (target.left < 0 || target.left + target.size.width > info->space_width || target.top < 0 ||
        target.top + target.size.height > info->space_height) {
        close_text_file(&source.file);
        return fail_with(error, FAULT_ARGUMENT, "Image file \"%s\" sticks out from the space.\n", file->name);
    }
    clear_rectangle(&target);
    int placed = place_items(&source, &target);
    close_text_file(&source.file);
    return placed;
}
