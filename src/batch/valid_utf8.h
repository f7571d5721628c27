// Text made valid UTF-8 for libraries that refuse anything else (PLplot's
// text, the plot's title): file names are bytes, and a name from a Latin-1
// folder or a damaged one must still show. Start with make_valid_utf8.
#pragma once

#include <string>

// Called with any bytes: returns them with every byte that does not belong
// to a well-formed UTF-8 sequence (a stray continuation byte, a cut or
// overlong sequence, a surrogate, a code point beyond U+10FFFF) replaced
// by U+FFFD, the replacement character. Valid UTF-8 comes back unchanged.
std::string make_valid_utf8(const std::string& text);
