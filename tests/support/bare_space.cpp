// The bare space of the tests and benchmarks (bare_space.h).
#include "support/bare_space.h"

space_info make_bare_space_info(int32_t width, int32_t height) {
    space_info info;
    set_default_space_info(&info);
    info.space_width = width;
    info.space_height = height;
    info.current_plane = 0;
    int64_t cells = int64_t{width} * height;
    info.next_plane = cells <= INT32_MAX ? static_cast<int32_t>(cells) : 0;
    info.display_on = 0;
    return info;
}
