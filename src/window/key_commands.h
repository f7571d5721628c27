// The key commands of the running program: "v" switches the drawing, "x"
// switches ring highlighting, "s" saves the current generation through a
// dialog on the text screen. check_event (main_loop.cpp) hands every event's
// key code here; nothing here calls back into the main loop.
#pragma once

#include <cstdint>

#include "display/space_info.h"

// Called by check_event for every event it takes: the key commands of the
// event's key code ("v", "x", "s"; any other code does nothing). The save
// command leaves the run paused, with the screen rebuilt and a fresh event
// queue.
void run_key_command(space_info* info, cell_state* cells, int32_t* ring_marks, int32_t time,
                     int32_t key);
