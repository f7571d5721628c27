// The running program: start-up after the command line, the endless main
// loop, and check_event with the mouse buttons and the key commands.
#pragma once

#include <cstdint>

#include "driver/command_line.h"
#include "driver/space_info.h"

// Called by main after the command line. Runs start-up in its fixed order
// and then the main loop; never returns.
[[noreturn]] void run_simulation(space_info* info, command_line_values* values);

// Called once at the end of start-up and after every generation. Takes one
// event (mask 0x2aa, no wait): a left press returns at once; a right press
// flips paused; the keys "v", "x" and "s" act on the same event. While paused
// it keeps taking events and does not return.
void check_event(space_info* info, int32_t* cells, int32_t* scan_buffer, int32_t time);
