// The spreading of a tile's changes to the cells that the next step must
// compute: from the cells of one tile (step_tiles.h) that changed in the
// last step, and those at the edges of its four neighbours, a mask a row
// of the cells with a changed cell in their neighbourhood (themselves and
// the four beside them). find_dirty_tile (step.cpp) gathers the masks of
// the step memory and calls spread_tile_changes, for nearly every tile of
// a settled field; portable for any tile, AVX2 and AVX-512 for whole
// tiles. Start reading at spread_tile_changes.
#pragma once

#include <cstdint>

#include "space/byte_rows.h"
#include "space/step_tiles.h"

// What changed around one tile of width x height cells, as the step
// memory's masks (bit x: column x of a tile). A pointer is null where
// that tile holds no change that reaches this one.
struct tile_surroundings {
    const uint64_t* own;    // TILE_HEIGHT masks: the tile's changes (the rows from height on mean nothing)
    const uint64_t* left;   // TILE_HEIGHT masks of the tile on the left, whose column left_column touches column 0
    const uint64_t* right;  // TILE_HEIGHT masks of the tile on the right, whose column 0 touches column width - 1
    uint64_t above;         // the changes of the row above the tile's first row
    uint64_t below;         // the changes of the row below its last row
    int32_t left_column;
    int32_t width;
    int32_t height;
};

// The vector loops, for the dispatch below (tile_spread_avx2.cpp,
// tile_spread_avx512.cpp): whole tiles only (TILE_WIDTH x TILE_HEIGHT).
uint32_t spread_whole_tile_changes_avx2(const tile_surroundings* s, uint64_t rows[TILE_HEIGHT]);
uint32_t spread_whole_tile_changes_avx512(const tile_surroundings* s, uint64_t rows[TILE_HEIGHT]);

// The portable loop, for tiles of any size; inline, since the step
// calls it for every tile on the portable path and a call costs as much
// as the spreading of a sparse tile.
inline uint32_t spread_tile_changes_portable(const tile_surroundings* s, uint64_t rows[TILE_HEIGHT]) {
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

// Called once a tile that may hold dirty cells: writes the dirty cells of
// its rows [0, height) into rows and returns the rows that hold any (bit
// r: row r). Every path gives the same masks.
inline uint32_t spread_tile_changes(const tile_surroundings* s, uint64_t rows[TILE_HEIGHT], step_path path) {
    if (s->width == TILE_WIDTH && s->height == TILE_HEIGHT) {
        if (path == STEP_PATH_AVX512) return spread_whole_tile_changes_avx512(s, rows);
        if (path == STEP_PATH_AVX2) return spread_whole_tile_changes_avx2(s, rows);
    }
    return spread_tile_changes_portable(s, rows);
}
