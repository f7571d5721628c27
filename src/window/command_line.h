// The command line: options into space_info and main's own variables, with
// every default, limit and message; the usage text; the key wait after
// rejected options.
#pragma once

#include <cstdint>

#include "display/space_info.h"

// What the command line sets besides space_info. The names point at the
// defaults or at the command-line words themselves, so a name is kept whole
// whatever its length; image_file_names stays writable for place_image_list.
struct command_line_values {
    char* rule_file_name;
    char* image_file_names;
    int32_t time;
    int32_t interval;
    int32_t countdown;
};

// Reads a number as the standard text-to-integer conversion does for a
// 32-bit integer: leading white space, one optional sign, the digits up to
// the first other character; 0 when there are none; saturated at the 32-bit
// bounds.
int32_t read_number(const char* word);

// Called first by main. info must hold its start values and values its
// defaults (see set_default_command_line_values). Reads argv[1..argc-1]:
// accepted options change the settings; each rejected one writes its message
// to standard error and, after the last word, "Press any key.\n" and a key
// wait. -help, -h or --help writes the usage text to standard output and
// ends the process with status 0; --version writes "kessarin VERSION" there
// and ends it with status 0.
void read_command_line(space_info* info, command_line_values* values, int argc, char** argv);

// Gives values the start values: the names "rulekess" and "13-2.img" (in the
// given writable buffers of at least 9 bytes each), time, interval and
// countdown 0.
void set_default_command_line_values(command_line_values* values, char* rule_name_buffer,
                                     char* image_names_buffer);
