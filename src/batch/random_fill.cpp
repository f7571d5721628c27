// SplitMix64 and the region it fills.
#include "batch/random_fill.h"

#include <cstring>

namespace {

// The constants of SplitMix64: the golden-ratio increment and the two
// multipliers of its finaliser.
constexpr uint64_t SPLITMIX_INCREMENT = 0x9E3779B97F4A7C15ull;
constexpr uint64_t SPLITMIX_MULTIPLIER_1 = 0xBF58476D1CE4E5B9ull;
constexpr uint64_t SPLITMIX_MULTIPLIER_2 = 0x94D049BB133111EBull;
// z >> 11 keeps 53 bits, as many as a double holds exactly.
constexpr double TWO_TO_53 = 9007199254740992.0;

}  // namespace

uint64_t next_splitmix64(uint64_t* state) {
    *state += SPLITMIX_INCREMENT;
    uint64_t z = *state;
    z = (z ^ (z >> 30)) * SPLITMIX_MULTIPLIER_1;
    z = (z ^ (z >> 27)) * SPLITMIX_MULTIPLIER_2;
    return z ^ (z >> 31);
}

uint64_t find_fill_threshold(double density) {
    // Density 0 gives 0, which no draw is below; density 1 gives 2^53, above every 53-bit draw, so
    // every cell is filled.
    return static_cast<uint64_t>(density * TWO_TO_53);
}

void fill_random_region(const space_info* info, int32_t* cells, int32_t region_width,
                        int32_t region_height, double density, uint64_t seed) {
    const int64_t width = info->space_width;
    const size_t plane = static_cast<size_t>(width) * static_cast<size_t>(info->space_height);
    std::memset(cells + info->current_plane, 0, plane * sizeof(int32_t));
    std::memset(cells + info->next_plane, 0, plane * sizeof(int32_t));
    const uint64_t threshold = find_fill_threshold(density);
    // The division drops an odd cell: a region 3 wide in a space 10 wide starts at 3, with 3
    // columns before it and 4 after.
    const int64_t left = (width - region_width) / 2;
    const int64_t top = (static_cast<int64_t>(info->space_height) - region_height) / 2;
    uint64_t state = seed;
    for (int64_t y = top; y < top + region_height; ++y) {
        int32_t* row = cells + info->current_plane + y * width;
        for (int64_t x = left; x < left + region_width; ++x) {
            // A cell that stays 0 uses up a draw too, so for one seed and region a higher density
            // keeps the filled cells and their states and only adds others.
            uint64_t z = next_splitmix64(&state);
            // The test reads bits 11 to 63 and the state bits 0 to 2, so they share none; low bits
            // of 5 give state 6.
            row[x] = (z >> 11) < threshold ? static_cast<int32_t>(1 + (z & 7)) : 0;
        }
    }
}
