// The portable spreading of a tile's changes (tile_spread.h), for tiles of
// any size; the vector ones are in tile_spread_avx2.cpp and
// tile_spread_avx512.cpp.
#include "space/tile_spread.h"

uint32_t spread_tile_changes_portable(const tile_surroundings* s, uint64_t rows[TILE_HEIGHT]) {
    const int32_t w = s->width;
    const int32_t h = s->height;
    // The tile's changed rows between the row above it and the row below,
    // in a fixed loop, which the compiler makes a few vector operations.
    uint64_t changed[TILE_HEIGHT + 2];
    for (int32_t r = 0; r < TILE_HEIGHT; ++r) changed[r + 1] = s->own != nullptr ? s->own[r] : 0;
    changed[0] = s->above;
    changed[h + 1] = s->below;
    const uint64_t inside = mask_of_columns(0, w);
    for (int32_t r = 0; r < h; ++r) {
        const uint64_t m = changed[r + 1];
        rows[r] = (m | m << 1 | m >> 1 | changed[r] | changed[r + 2]) & inside;
    }
    if (s->left != nullptr) {
        for (int32_t r = 0; r < h; ++r) rows[r] |= s->left[r] >> s->left_column & 1;
    }
    if (s->right != nullptr) {
        for (int32_t r = 0; r < h; ++r) rows[r] |= (s->right[r] & 1) << (w - 1);
    }
    uint32_t dirty_rows = 0;
    for (int32_t r = 0; r < h; ++r) dirty_rows |= static_cast<uint32_t>(rows[r] != 0) << r;
    return dirty_rows;
}
