// The rule file reader: every rule line (six digits 0 to 8: cell, top,
// right, bottom, left, next state) defines its situation and the three
// rotations of it; every other line is commentary.
#include <cstdint>

#include "rules/rule_table.h"
#include "space/cell_space.h"
#include "system/engine_error.h"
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

// Defines the rule line's situation and its three rotations; returns 0
// with error filled in when the situation as written is defined already.
int define_rule_line(int32_t* rule_table, const char* line, engine_error* error) {
    int c = line[0] - '0', t = line[1] - '0', r = line[2] - '0';
    int b = line[3] - '0', l = line[4] - '0', next = line[5] - '0';
    if (rule_table[situation_index(c, t, r, b, l)] != RULE_UNDEFINED) {
        return fail_with(error, FAULT_CONTENT, "Situation %d%d%d%d%d is being defined twice!\n", c, t, r, b, l);
    }
    rule_table[situation_index(c, t, r, b, l)] = next;
    rule_table[situation_index(c, r, b, l, t)] = next;
    rule_table[situation_index(c, b, l, t, r)] = next;
    rule_table[situation_index(c, l, t, r, b)] = next;
    return 1;
}

}  // namespace

int load_rule(int32_t* rule_table, const text_source* source, engine_error* error) {
    for (int i = 0; i < NUM_SITUATIONS; ++i) rule_table[i] = RULE_UNDEFINED;
    text_file file;
    if (!open_text_file(&file, source)) {
        return fail_with(error, FAULT_FILE, "Rule file \"%s\" cannot be opened.\n", source->name);
    }
    char line[RULE_LINE_PIECE];
    int length;
    while ((length = read_rule_piece(&file, line)) > 0) {
        if (is_rule_line(line, length) && !define_rule_line(rule_table, line, error)) {
            close_text_file(&file);
            return 0;
        }
    }
    close_text_file(&file);
    return 1;
}

int load_space_rules(cell_space* space, const text_source* source, engine_error* error) {
    if (!load_rule(space->rule_table, source, error)) return 0;
    set_undefined_rule(space->rule_table);
    forget_step_memory(&space->memory);
    return 1;
}
