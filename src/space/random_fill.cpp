// SplitMix64 and the region it fills.
#include "space/random_fill.h"

#include "system/zero_memory.h"

namespace {

// The constants of SplitMix64: the golden-ratio increment and the two
// multipliers of its finaliser.
constexpr uint64_t SPLITMIX_INCREMENT = 0x9E3779B97F4A7C15ull;
constexpr uint64_t SPLITMIX_MULTIPLIER_1 = 0xBF58476D1CE4E5B9ull;
constexpr uint64_t SPLITMIX_MULTIPLIER_2 = 0x94D049BB133111EBull;
// z >> 11 keeps 53 bits, as many as a double holds exactly.
constexpr double TWO_TO_53 = 9007199254740992.0;

}  // namespace

// The state moves on before it is mixed, so a seed of 0 does not give 0 as its first output.
uint64_t next_splitmix64(uint64_t* state) {
    *state += SPLITMIX_INCREMENT;
    uint64_t z = *state;
    z = (z ^ (z >> 30)) * SPLITMIX_MULTIPLIER_1;
    z = (z ^ (z >> 27)) * SPLITMIX_MULTIPLIER_2;
    return z ^ (z >> 31);
}

uint64_t find_fill_threshold(double density) {
    // Density 0.5 gives 2^52; 1 gives 2^53, above every 53-bit value, so that each cell is filled;
    // 0 lets none through.
    return static_cast<uint64_t>(density * TWO_TO_53);
}

int fill_random_region(cell_space* space, int32_t region_width, int32_t region_height, double density,
                       uint64_t seed, engine_error* error) {
    const int64_t width = space->space_width;
    if (region_width < 1 || region_height < 1 || region_width > width || region_height > space->space_height) {
        return fail_with(error, FAULT_ARGUMENT, "The region of %d x %d cells does not fit the space of %d x %d cells.\n",
                         region_width, region_height, space->space_width, space->space_height);
    }
    // Written as a negation so that a NaN, which fails both comparisons, is refused too.
    if (!(density >= 0.0 && density <= 1.0)) {
        return fail_with(error, FAULT_ARGUMENT, "The density %g is not from 0 to 1.\n", density);
    }
    const size_t plane = static_cast<size_t>(width) * static_cast<size_t>(space->space_height);
    cell_state* cells = space->cells;
    clear_memory(cells + space->current_plane, plane * sizeof(cell_state));
    clear_memory(cells + space->next_plane, plane * sizeof(cell_state));
    const uint64_t threshold = find_fill_threshold(density);
    // An odd remainder rounds down: width 10 and region 5 leave 2 columns on the left and 3 on the
    // right.
    const int64_t left = (width - region_width) / 2;
    const int64_t top = (static_cast<int64_t>(space->space_height) - region_height) / 2;
    uint64_t state = seed;
    for (int64_t y = top; y < top + region_height; ++y) {
        cell_state* row = cells + space->current_plane + y * width;
        for (int64_t x = left; x < left + region_width; ++x) {
            // Drawn even for a cell that stays 0, so for one seed and region a higher density
            // keeps the nonzero cells and only adds more.
            uint64_t z = next_splitmix64(&state);
            // The state, 1 to 8, comes from the low three bits, which the threshold test shifts
            // out.
            row[x] = (z >> 11) < threshold ? static_cast<cell_state>(1 + (z & 7)) : 0;
        }
    }
    // Both planes were written whole, so the changes recorded by earlier steps no longer describe
    // them.
    forget_step_memory(&space->memory);
    return 1;
}
