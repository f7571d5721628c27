// File name patterns: one %d with optional flags and width, nothing else
// that printf would read.
#include "batch/name_pattern.h"

#include <cinttypes>
#include <cstdio>
#include <string>

namespace {

// Widths beyond two digits give no useful name and could make long ones.
constexpr size_t MAX_WIDTH_DIGITS = 2;

bool is_flag(char c) {
    // Other printf flags, such as #, are left out, so a pattern with one stops at the test for d
    // and is refused.
    return c == '-' || c == '+' || c == ' ' || c == '0';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::string read_name_pattern(const std::string& text, name_pattern* pattern) {
    std::string format;
    int conversions = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            format += text[i];
            continue;
        }
        size_t start = i++;
        if (i < text.size() && text[i] == '%') {
            // The percent sign stays doubled because format goes through snprintf again, which
            // turns it into one.
            format += "%%";
            continue;
        }
        while (i < text.size() && is_flag(text[i])) ++i;
        // Leading zeros were already taken as flags, so in "%006d" only the 6 counts towards the
        // width.
        size_t digits = i;
        while (i < text.size() && is_digit(text[i])) ++i;
        if (i - digits > MAX_WIDTH_DIGITS) return "width of more than two digits in \"" + text + "\"";
        // The first test also catches a text that ends inside a conversion, such as "g%" or
        // "g%06".
        if (i >= text.size() || text[i] != 'd') {
            return "\"" + text + "\" holds a conversion other than %d (use %% for a percent sign)";
        }
        // For "g%06d" the piece from start up to the d is "%06"; PRId64 replaces the d, so that
        // snprintf reads an int64_t.
        format += text.substr(start, i - start) + PRId64;
        ++conversions;
    }
    // With none, every generation would get the same name; with two, snprintf would read an
    // argument that is not passed.
    if (conversions != 1) return "\"" + text + "\" must hold exactly one %d for the generation";
    pattern->text = text;
    pattern->format = format;
    return "";
}

int format_sample_name(const name_pattern* pattern, int64_t generation, char* name) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int length = std::snprintf(name, SAMPLE_NAME_SIZE, pattern->format.c_str(), generation);
#pragma GCC diagnostic pop
    // snprintf returns the full length without the ending zero, so 4095 fits and 4096 means the
    // name was cut.
    return length >= 0 && static_cast<size_t>(length) < SAMPLE_NAME_SIZE;
}

namespace {

// The whole name of generation by pattern, however long.
std::string expand_sample_name(const name_pattern* pattern, int64_t generation) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // This first call only measures; the second writes, its ending zero landing on the string's
    // own terminator.
    int length = std::snprintf(nullptr, 0, pattern->format.c_str(), generation);
    std::string name(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    std::snprintf(name.data(), name.size() + 1, pattern->format.c_str(), generation);
#pragma GCC diagnostic pop
    return name;
}

// Why name cannot be a file name, or "" when it can.
std::string why_name_cannot_be_used(const std::string& name) {
    if (name.size() >= SAMPLE_NAME_SIZE) {
        return "it is longer than " + std::to_string(SAMPLE_NAME_SIZE - 1) + " bytes";
    }
    size_t start = 0;
    // For "out/g5.img" (10 bytes) the parts are 0 to 3 and 4 to 10; start then becomes 11 and the
    // loop ends.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (end - start > NAME_PART_MAX) {
            return "its part \"" + name.substr(start, end - start) + "\" is longer than " +
                   std::to_string(NAME_PART_MAX) + " bytes";
        }
        start = end + 1;
    }
    return "";
}

}  // namespace

std::string check_sample_names(const name_pattern* pattern, int64_t first, int64_t last, std::string* name) {
    for (int64_t generation : {first, last}) {
        *name = expand_sample_name(pattern, generation);
        std::string why = why_name_cannot_be_used(*name);
        if (!why.empty()) return why;
    }
    // On failure name keeps the offending name for the caller's message.
    name->clear();
    return "";
}
