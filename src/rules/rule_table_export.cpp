// Writing the completed rule table for other viewers, and the rule names.
#include "rules/rule_table_export.h"

#include <cstdio>
#include <cstring>

#include "images/state_colors.h"
#include "rules/rule_table.h"
#include "system/engine_error.h"
#include "system/safe_file.h"

namespace {

struct export_contents {
    const int32_t* rule_table;
    const char* rule_name;
    const char* rule_file_name;
};

// text with every control byte as "?", so that the rule file's name in the
// comment can neither end the line early nor start a section of its own.
std::string make_printable(const char* text) {
    std::string printable = text;
    for (char& c : printable) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return printable;
}

// "@RULE", the comment, and the head of "@TABLE"; 0 when the write failed.
int write_header(FILE* file, const export_contents* contents) {
    return std::fprintf(file,
                        "@RULE %s\n"
                        "Made by kessarin from the rule file \"%s\", its undefined situations completed.\n"
                        "\n"
                        "@TABLE\n"
                        "n_states:9\n"
                        "neighborhood:vonNeumann\n"
                        "symmetries:none\n",
                        contents->rule_name, make_printable(contents->rule_file_name).c_str()) > 0;
}

// One line for each situation that changes its cell, in index order:
// cell, top (north), right (east), bottom (south), left (west), next.
int write_transitions(FILE* file, const int32_t* rule_table) {
    int written = 1;
    for (int index = 0; index < NUM_SITUATIONS; ++index) {
        int digits[5];
        for (int place = 4, rest = index; place >= 0; --place, rest /= NUM_STATES) digits[place] = rest % NUM_STATES;
        if (rule_table[index] == digits[0]) continue;
        written = std::fprintf(file, "%d,%d,%d,%d,%d,%d\n", digits[0], digits[1], digits[2], digits[3], digits[4],
                               rule_table[index]) > 0 &&
                  written;
    }
    return written;
}

// "@COLORS" with the window's colour of each state; 0 when a write failed.
int write_colors(FILE* file) {
    int written = std::fputs("\n@COLORS\n", file) != EOF;
    for (int state = 0; state < NUM_STATES; ++state) {
        const int* rgb = STATE_RGB[state];
        written = std::fprintf(file, "%d %d %d %d\n", state, rgb[0], rgb[1], rgb[2]) > 0 && written;
    }
    return written;
}

// The whole file into the safe file's stream; 0 when a write failed.
int write_contents(FILE* file, const export_contents* contents) {
    int written = write_header(file, contents);
    written = write_transitions(file, contents->rule_table) && written;
    return write_colors(file) && written;
}

// Letters and digits of ASCII, "-" and "_": what a rule name may hold.
bool is_name_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

int export_rule_table(const int32_t* rule_table, const char* file_name, const char* rule_name,
                      const char* rule_file_name, engine_error* error) {
    safe_file file;
    if (!open_safe_file(&file, file_name)) {
        return fail_with(error, FAULT_FILE, "Rule table file \"%s\" cannot be opened.\n", file_name);
    }
    export_contents contents{rule_table, rule_name, rule_file_name};
    FILE* stream = open_safe_stream(&file);
    int written = stream != nullptr && write_contents(stream, &contents);
    if (!finish_safe_stream(&file, stream, written)) {
        return fail_with(error, FAULT_FILE, "Rule table file \"%s\" cannot be written.\n", file_name);
    }
    return 1;
}

std::string get_base_name(const char* file_name) {
    const char* slash = std::strrchr(file_name, '/');
    return slash == nullptr ? std::string(file_name) : std::string(slash + 1);
}

std::string make_safe_rule_name(const std::string& name) {
    if (name.empty()) return "_";
    std::string safe = name;
    for (char& c : safe) {
        if (!is_name_character(c)) c = '_';
    }
    return safe;
}

std::string get_export_rule_name(const char* file_name) {
    std::string base = get_base_name(file_name);
    const std::string suffix = ".rule";
    if (base.size() >= suffix.size() && base.compare(base.size() - suffix.size(), suffix.size(), suffix) == 0) {
        base.erase(base.size() - suffix.size());
    }
    return make_safe_rule_name(base);
}

std::string get_rule_file_rule_name(const char* rule_file_name) {
    std::string base = get_base_name(rule_file_name);
    size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base.erase(dot);  // a leading dot starts the name
    return make_safe_rule_name(base);
}
