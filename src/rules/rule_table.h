// The transition rules: one dense table that gives the next state for
// every situation (cell, top, right, bottom, left), indexed by the
// situation's five states read as a number in base 9.
//
// load_rule fills it from the rule file (rule_file.cpp); set_undefined_rule
// completes what the file leaves undefined (completion.cpp). From then on
// the table is only read, by the transition step.
#pragma once

#include <cstdint>

#include "system/engine_error.h"
#include "system/text_file.h"

struct cell_space;

constexpr int NUM_STATES = 9;
constexpr int32_t RULE_UNDEFINED = -1;
constexpr int NUM_SITUATIONS = 59049;  // 9^5: five states of nine values each

// The table entry of the situation (c, t, r, b, l), each 0 to 8.
constexpr int situation_index(int c, int t, int r, int b, int l) {
    return (((c * NUM_STATES + t) * NUM_STATES + r) * NUM_STATES + b) * NUM_STATES + l;
}

// Called once at start-up. Marks all NUM_SITUATIONS entries of rule_table
// RULE_UNDEFINED, then defines the situation of every rule line of the
// text of source and its three rotations. Returns 1, or 0 with error
// filled in when the file cannot be opened ("Rule file \"NAME\" cannot be
// opened.\n") or a line's situation is defined already ("Situation CTRBL
// is being defined twice!\n"); the table is then partly defined.
int load_rule(int32_t* rule_table, const text_source* source, engine_error* error);

// load_rule, then set_undefined_rule, into the table of space (whose step
// memory forgets the old table). Returns what load_rule returns.
int load_space_rules(cell_space* space, const text_source* source, engine_error* error);

// Called once, right after load_rule. Gives every entry that is still
// RULE_UNDEFINED a next state (0, 1 or 8) that depends on its own situation
// alone; entries the file defined are kept. Afterwards no entry is undefined.
void set_undefined_rule(int32_t* rule_table);
