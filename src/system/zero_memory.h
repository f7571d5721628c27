// Clearing large arrays without writing them: the whole pages of a stretch
// are handed back to the system, which gives them back as zero pages when
// they are next touched, so a cleared plane costs neither the writing nor
// the memory until it is used. open_cell_space and place_patterns clear planes this
// way at start-up.
#pragma once

#include <cstddef>

// Sets the bytes bytes at start to zero. Stretches of at least a few
// megabytes are cleared by the system page by page (their ends, and
// anything smaller, by memset); the memory must be private and writable,
// as memory from malloc is.
void clear_memory(void* start, size_t bytes);
