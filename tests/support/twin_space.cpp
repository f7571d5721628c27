// Twin spaces for the differential tests (twin_space.h).
#include "support/twin_space.h"

#include "rules/rule_table.h"
#include "support/bare_space.h"

twin_space make_twin(int32_t width, int32_t height) {
    twin_space twin;
    twin.info = make_bare_space_info(width, height);
    twin.reference_info = twin.info;
    // Two planes of width x height cells, one after the other; the cast widens the product before
    // it can overflow.
    twin.cells.assign(2 * static_cast<size_t>(width) * height, 0);
    return twin;
}

std::vector<int32_t> make_table(std::mt19937* random, int quiet_zero) {
    std::vector<int32_t> table(NUM_SITUATIONS);
    for (int32_t& entry : table) entry = static_cast<int32_t>((*random)() % 9);
    // Entry 0 is drawn and then overwritten, so the other entries are the same for one seed with
    // or without quiet_zero.
    if (quiet_zero) table[0] = 0;
    return table;
}

std::vector<int32_t> make_settling_table() {
    std::vector<int32_t> table(NUM_SITUATIONS, 0);
    for (int32_t i = 0; i < NUM_SITUATIONS; ++i) {
        // The state c is the highest digit of i in base NUM_STATES; with 9 states, 26244 to 32804
        // give 4.
        const int32_t c = i / (NUM_STATES * NUM_STATES * NUM_STATES * NUM_STATES);
        table[i] = c == 4 ? 5 : c == 5 ? 6 : c == 6 ? 4 : 0;
    }
    return table;
}

void fill(twin_space* twin, std::mt19937* random, int32_t x0, int32_t y0, int32_t width, int32_t height) {
    for (int32_t y = y0; y < y0 + height; ++y) {
        for (int32_t x = x0; x < x0 + width; ++x) {
            // Nothing wraps here, so the rectangle must lie inside the space.
            twin->cells[y * twin->info.space_width + x] = static_cast<cell_state>((*random)() % 9);
        }
    }
}
