// Regular expressions that match a given text and nothing else, for the
// death tests (EXPECT_EXIT) that check a message byte for byte. Header
// only, so that every test library may use it.
#pragma once

#include <string>

// The text with every character that means something in a regular
// expression escaped by a backslash.
inline std::string escape_for_regex(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// A regular expression that matches text exactly, from start to end.
inline std::string exactly(const std::string& text) { return "^" + escape_for_regex(text) + "$"; }
