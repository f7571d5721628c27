// The tile grid of the step and its paths: the size of the tiles that the
// step memory (step_memory.h) keeps flags for, the rows and columns a tile
// covers, and the choice of the loop that computes rows. Read by the
// display to find the changed cells, and by tests and benchmarks that pick
// a path. Start reading at step.cpp.
#pragma once

#include <cstdint>

#include "space/byte_rows.h"
#include "space/cell_space.h"

// Tiles are TILE_WIDTH cells wide (a few cache lines of a row) and
// TILE_HEIGHT rows high: the changes are tracked a row of a tile at a
// time, so tiles this large cost little in a quiet space, and few enough
// that their records cost nothing in a busy one (32 x 8 and 16 x 8 tiles
// measured no better on the default example and slower on busy fields).
// A tile side must stay below 256 (tile_box and tile_span hold bytes).
constexpr int32_t TILE_WIDTH = 64;
constexpr int32_t TILE_HEIGHT = 16;

// The step's masks (step_memory.h) hold a row of a tile in 64 bits.
static_assert(TILE_WIDTH <= 64, "a row of a tile must fit a mask");

// The mask of the columns [a, b) of a row of a tile (0 <= a <= b <=
// TILE_WIDTH): bit x for column x.
constexpr uint64_t mask_of_columns(int32_t a, int32_t b) {
    return a >= b ? 0 : (~uint64_t{0} >> (64 - (b - a))) << a;
}

// The number of tiles that cells cells make, the last one partial.
constexpr int32_t count_tiles(int32_t cells, int32_t tile_size) {
    return cells / tile_size + (cells % tile_size != 0);
}

// The end (one past the last cell) of tile column tx in a row width cells
// wide: the last tile of a row may be partial.
constexpr int32_t end_of_tile_column(int32_t tx, int32_t width) {
    return tx * TILE_WIDTH + TILE_WIDTH < width ? tx * TILE_WIDTH + TILE_WIDTH : width;
}

// The first row of tile row ty, and its end (one past its last row) in a
// space height rows high: the last tile row may be partial.
constexpr int32_t begin_of_tile_row(int32_t ty) {
    return ty * TILE_HEIGHT;
}
constexpr int32_t end_of_tile_row(int32_t ty, int32_t height) {
    return ty * TILE_HEIGHT + TILE_HEIGHT < height ? ty * TILE_HEIGHT + TILE_HEIGHT : height;
}

// compute_generation on a chosen path (byte_rows.h; a path the processor
// cannot run is taken as the portable one).
void compute_generation_on_path(const cell_space* info, cell_state* cells, const int32_t* rule_table,
                                step_memory* memory, step_path path);
