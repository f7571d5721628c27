// Saving a generation as RLE: each row becomes runs of equal states, its
// trailing run of 0 cells dropped; row ends are gathered into one counted
// "$" so that empty rows cost nothing and trailing empty rows vanish.
// Items are never split across lines.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

#include "images/rle_file.h"
#include "system/safe_file.h"

namespace {

// The longest data line that viewers' writers produce and some readers
// expect.
constexpr size_t LONGEST_LINE = 70;

// A data line being filled; written out when the next item would not fit.
struct rle_lines {
    FILE* file;
    std::string line;
    int written;  // 0 once a write failed
};

// Adds one item (a count when above 1, and the tag) to the line, first
// writing the line out when the item would make it longer than 70.
void add_item(rle_lines* lines, int64_t count, char tag) {
    std::string item = count > 1 ? std::to_string(count) : std::string();
    item.push_back(tag);
    if (lines->line.size() + item.size() > LONGEST_LINE) {
        lines->line.push_back('\n');
        if (std::fputs(lines->line.c_str(), lines->file) == EOF) lines->written = 0;
        lines->line.clear();
    }
    lines->line += item;
}

// The tag of a state 0 to 8: "." for 0, "A" to "H" for 1 to 8.
char get_tag(int32_t state) { return state == 0 ? '.' : static_cast<char>('A' + state - 1); }

// text with every control byte as "?", so that a name in the comment can
// neither end the line early nor start a header of its own.
std::string make_printable(const char* text) {
    std::string printable = text;
    for (char& c : printable) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return printable;
}

// One row as runs; the trailing 0 cells are left out. Row ends still owed
// (pending) come first, and only when the row holds a cell that is not 0.
void add_row(rle_lines* lines, const cell_state* row, int32_t width, int64_t* pending_row_ends) {
    int32_t end = width;
    while (end > 0 && row[end - 1] == 0) --end;
    if (end == 0) return;
    if (*pending_row_ends > 0) add_item(lines, *pending_row_ends, '$');
    *pending_row_ends = 0;
    for (int32_t x = 0; x < end;) {
        int32_t start = x;
        while (x < end && row[x] == row[start]) ++x;
        add_item(lines, x - start, get_tag(row[start]));
    }
}

struct rle_contents {
    const cell_space* info;
    const cell_state* plane;
    const rle_origin* origin;
};

// The whole file into the safe file's stream; 0 when a write failed.
int write_contents(FILE* file, const rle_contents* contents) {
    const cell_space* info = contents->info;
    int written = std::fprintf(file, "#C generation %" PRIu64 ", rule file %s\n", contents->origin->generation,
                               make_printable(contents->origin->rule_file_name).c_str()) > 0;
    written = std::fprintf(file, "x = %d, y = %d, rule = %s:T%d,%d\n", info->space_width, info->space_height,
                           contents->origin->rule_name, info->space_width, info->space_height) > 0 &&
              written;
    rle_lines lines{file, std::string(), written};
    int64_t pending_row_ends = 0;
    for (int32_t y = 0; y < info->space_height; ++y) {
        add_row(&lines, contents->plane + static_cast<int64_t>(y) * info->space_width, info->space_width,
                &pending_row_ends);
        ++pending_row_ends;
    }
    add_item(&lines, 1, '!');
    lines.line.push_back('\n');
    if (std::fputs(lines.line.c_str(), file) == EOF) lines.written = 0;
    return lines.written;
}

}  // namespace

int write_rle(const cell_space* info, const cell_state* cells, const char* file_name, const rle_origin* origin,
              engine_error* error) {
    safe_file file;
    if (!open_safe_file(&file, file_name)) {
        return fail_with(error, FAULT_FILE, "RLE file \"%s\" cannot be opened.\n", file_name);
    }
    rle_contents contents{info, cells + info->current_plane, origin};
    FILE* stream = open_safe_stream(&file);
    int written = stream != nullptr && write_contents(stream, &contents);
    if (!finish_safe_stream(&file, stream, written)) {
        return fail_with(error, FAULT_FILE, "RLE file \"%s\" cannot be written.\n", file_name);
    }
    return 1;
}
