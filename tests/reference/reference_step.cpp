// The literal transition step.
#include "reference/reference_step.h"

#include "rules/rule_table.h"

// Computes one generation on a torus from the plane at current_plane into the one at next_plane,
// then makes it current by swapping the two offsets, so no cell is copied. The planes must not
// overlap, because later cells still read neighbours that would already be overwritten.
void reference_compute_generation(const cell_space* info, cell_state* cells, const int32_t* rule_table) {
    int32_t width = info->space_width;
    int32_t height = info->space_height;
    const cell_state* current = cells + info->current_plane;
    cell_state* next = cells + info->next_plane;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // With a width of 5, column 0 has left 4 and column 4 has right 0; with a width of 1 a
            // cell is its own left and right neighbour.
            int32_t up = y == 0 ? height - 1 : y - 1;
            int32_t down = y == height - 1 ? 0 : y + 1;
            int32_t left = x == 0 ? width - 1 : x - 1;
            int32_t right = x == width - 1 ? 0 : x + 1;
            int32_t c = current[y * width + x];
            int32_t t = current[up * width + x];
            int32_t r = current[y * width + right];
            int32_t b = current[down * width + x];
            int32_t l = current[y * width + left];
            next[y * width + x] = static_cast<cell_state>(rule_table[situation_index(c, t, r, b, l)]);
        }
    }
}

void reference_exchange_planes(cell_space* info) {
    int32_t previous = info->current_plane;
    info->current_plane = info->next_plane;
    info->next_plane = previous;
}

void reference_step_generation(cell_space* info, cell_state* cells, const int32_t* rule_table) {
    reference_compute_generation(info, cells, rule_table);
    reference_exchange_planes(info);
}
