// The window's record over a bare space (bare_space.h), for the tests and
// benchmarks of the drawing: every setting at its start value but the
// size, which is the space's, and drawing off.
#pragma once

#include "display/space_info.h"
#include "support/bare_space.h"

// The record of the window over space, which the caller keeps.
inline space_info make_bare_view_info(cell_space* space) {
    space_info info;
    set_default_space_info(&info);
    info.space = space;
    info.space_width = space->space_width;
    info.space_height = space->space_height;
    info.display_on = 0;
    return info;
}
