// The running program: start-up after the command line and the endless
// main loop, which takes the mouse buttons and hands keys to the key
// commands (key_commands.h).
#pragma once

#include "window/command_line.h"
#include "display/space_info.h"

// Called by main after the command line. Runs start-up in its fixed order
// and then the main loop; never returns.
[[noreturn]] void run_simulation(space_info* info, command_line_values* values);
