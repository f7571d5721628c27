// The rule file reader: every rule line (six digits 0 to 8: cell, top,
// right, bottom, left, next state) defines its situation and the three
// rotations of it; every other line is commentary.
#include <cstdint>

#include "system/console.h"
#include "rules/rule_table.h"
#include "system/text_file.h"

namespace {

// A line is read in pieces of at most this many characters (the line end
// included); each piece is judged as a line of its own.
constexpr int RULE_LINE_PIECE = 255;
constexpr int RULE_LINE_DIGITS = 6;

// Reads the next piece of a line into line (at most RULE_LINE_PIECE
// characters, stopping after a line feed). Returns its length, 0 at the end.
int read_rule_piece(text_file* file, char* line) {
    int length = 0;
    while (length < RULE_LINE_PIECE) {
        int c = read_text_byte(file);
        if (c == EOF) break;
        line[length++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    return length;
}

// True when the piece begins with six digits 0 to 8.
bool is_rule_line(const char* line, int length) {
    if (length < RULE_LINE_DIGITS) return false;
    for (int i = 0; i < RULE_LINE_DIGITS; ++i) {
        if (line[i] < '0' || line[i] > '8') return false;
    }
    return true;
}

// Defines the rule line's situation and its three rotations, or ends the
// process when the situation as written is defined already.
void define_rule_line(int32_t* rule_table, const char* line) {
    int c = line[0] - '0', t = line[1] - '0', r = line[2] - '0';
    int b = line[3] - '0', l = line[4] - '0', next = line[5] - '0';
    if (rule_table[situation_index(c, t, r, b, l)] != RULE_UNDEFINED) {
        end_with_message("Situation %d%d%d%d%d is being defined twice!\n", c, t, r, b, l);
    }
    rule_table[situation_index(c, t, r, b, l)] = next;
    rule_table[situation_index(c, r, b, l, t)] = next;
    rule_table[situation_index(c, b, l, t, r)] = next;
    rule_table[situation_index(c, l, t, r, b)] = next;
}

}  // namespace

void load_rule(int32_t* rule_table, const char* rule_file_name) {
    for (int i = 0; i < NUM_SITUATIONS; ++i) rule_table[i] = RULE_UNDEFINED;
    text_file file;
    if (!open_text_file(&file, rule_file_name)) {
        end_with_message("Rule file \"%s\" cannot be opened.\n", rule_file_name);
    }
    char line[RULE_LINE_PIECE];
    int length;
    while ((length = read_rule_piece(&file, line)) > 0) {
        if (is_rule_line(line, length)) define_rule_line(rule_table, line);
    }
    close_text_file(&file);
}
