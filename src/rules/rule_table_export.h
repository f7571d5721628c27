// The completed rule table in the rule-table format of general
// cellular-automaton viewers: "@RULE NAME", a comment naming the rule file,
// "@TABLE" with nine states, the von Neumann neighbourhood and no
// symmetries, one line "C,N,E,S,W,C'" for each situation whose next state
// differs from its cell's state (the format keeps an unlisted situation
// unchanged), and "@COLORS" with the colours the window draws.
//
// Also the rule names: the one a viewer finds the exported file by, and the
// one an RLE header names when no table is exported.
#pragma once

#include <cstdint>
#include <string>

#include "system/engine_error.h"

// Called by the batch tool's --export-rule after the completion. Writes the
// table into file_name under the name rule_name, the comment naming
// rule_file_name, through the safe file writer (system/safe_file.h) as a
// saved image file is. Returns 1 on success, 0 with error filled in when
// it cannot be opened or written.
int export_rule_table(const int32_t* rule_table, const char* file_name, const char* rule_name,
                      const char* rule_file_name, engine_error* error);

// The name of an exported table: file_name without its folders and without
// a final ".rule", made safe by make_safe_rule_name.
std::string get_export_rule_name(const char* file_name);

// The name of the rules of a rule file: rule_file_name without its folders
// and without an extension after its last dot, made safe.
std::string get_rule_file_rule_name(const char* rule_file_name);

// name with every character but letters, digits, "-" and "_" replaced by
// "_"; "_" for an empty name.
std::string make_safe_rule_name(const std::string& name);

// file_name without its folders, for comments.
std::string get_base_name(const char* file_name);
