// The bare space of the tests and benchmarks (bare_space.h).
#include "support/bare_space.h"

cell_space make_bare_space_info(int32_t width, int32_t height) {
    return make_cell_space_size(width, height);
}
