// The step memory: what the transition step carries from one generation to
// the next (where cells changed, the table copy), in storage that its
// caller owns. open_cell_space (cell_space.h) sets one up for the
// program; tests, benchmarks and other front ends may own theirs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "space/cell_state.h"
#include "space/tile_history.h"

struct cell_space;

// The cells of one tile that changed in a step, as a rectangle in the
// tile's own coordinates: columns [x0, x1) and rows [y0, y1) of the tile
// (step_tiles.h). Every changed cell of the tile lies in it; x0 == x1
// when none changed. A tile is at most 255 cells a side, so bytes do.
struct tile_box {
    uint8_t x0, x1, y0, y1;
};

// The cells of one row of a tile that changed in a step: columns [x0,
// x1) of the tile; x0 == x1 when none did.
struct tile_span {
    uint8_t x0, x1;
};

// Which tiles of one tile row changed in a step: count of them, all in the
// tile columns [first, last] (when count is 0, first and last mean
// nothing).
struct tile_row_changes {
    int32_t count;
    int32_t first;
    int32_t last;
};

// What the step carries from one call to the next, owned by the caller
// beside cells. It belongs to one cells array and one completed rule
// table; its storage is laid out once, for one space size, and never
// grows.
//
// What the last step changed, for the display and any front end, is kept
// in stable forms, row by row of tiles (tile ty * tiles_across + tx):
// changed[tile] is 1 when a cell of the tile changed and 0 otherwise;
// boxes[parity][tile] bounds the changed cells of each changed tile
// (find_changed_boxes); spans[parity][tile * TILE_HEIGHT + row] bounds
// those of each of its rows inside the box (find_changed_row_spans); and
// row_changes[parity][ty] says which tiles of tile row ty changed
// (find_changed_rows), so that a reader can pass over quiet rows and
// columns. A cell outside every span has the same state in both planes.
// Boxes and spans may hold unchanged cells too (a busy tile's rows are
// taken whole), never miss a changed one.
//
// The step's own, finer record: masks[parity][tile * TILE_HEIGHT + row],
// a bit a cell of the row (bit x for column x of the tile), holds the
// cells that changed, or all of the row's span where a busy tile's row was
// taken whole; valid for every row of a changed tile (0 where a row did
// not change), so that the next step reads them without the box. Two
// changes far apart in one row of a tile leave the cells between them
// out, where a span would hold them all.
//
// taken_whole[parity][tile] is 1 when that parity's spans and masks of the
// tile hold every row of it whole, as a busy tile's record taken whole
// leaves them: a dense field takes the same tiles whole generation after
// generation, and the step then neither writes those records again nor
// reads them back row by row. Whatever writes a tile's spans or masks
// otherwise clears it.
//
// history, replay_times and replayed are the step's lists of each tile's
// last changes and what it replays from them (tile_history.h); generation
// numbers the steps made on the memory, and the lists before history_from
// are not trusted (a step that keeps none, as the fresh step after
// forget_step_memory, and seed_step_memory move it on).
struct step_memory {
    int32_t tiles_across;    // the tile grid that the flags are laid out for
    int32_t tiles_down;
    int32_t fresh;           // 1: the next step computes every cell and copies the table first
    int32_t parity;          // which of the two box arrays holds the last step's boxes
    int64_t changed_tiles;   // tiles that changed in the last step (every tile when fresh)
    uint8_t* rule_bytes;     // the table copy, COMPACT_TABLE_SIZE bytes (byte_rows.h)
    uint8_t* changed;        // per tile: a cell of it changed in the last step
    tile_box* boxes[2];      // per tile: the box of its changed cells, this step's and the last
    tile_span* spans[2];     // per tile, TILE_HEIGHT rows each: the changed cells of each row
    uint64_t* masks[2];      // per tile, TILE_HEIGHT rows each: the same, a bit a cell (the step's)
    uint8_t* taken_whole[2]; // per tile: 1 when its spans and masks of that parity are whole
    tile_row_changes* row_changes[2];  // per tile row: which of its tiles changed, as the boxes
    int32_t* dirty_columns;  // scratch of tiles_across entries, for the display's lists of tiles
    // The replay of tiles that repeat themselves (tile_history.h):
    uint64_t generation;     // steps made on this memory, the generation number of the step's lists
    uint64_t history_from;   // the first generation whose lists hold what changed
    tile_history* history;   // per tile: its last changes
    tile_replay_times* replay_times;  // per tile
    uint64_t* replayed[2];   // per tile: the generation that the step of that parity replayed it to
};

// The bytes of storage that a step memory for the space of info needs
// (any alignment will do). For callers that own the storage themselves.
size_t count_step_memory_bytes(const cell_space* info);

// Lays memory out in storage, count_step_memory_bytes(info) bytes that the
// caller keeps as long as the memory is used, and makes it fresh. Reads
// the size of the machine's last cache level once (system/machine.h).
void set_up_step_memory(const cell_space* info, step_memory* memory, void* storage);

// Called by anything that writes cells between two steps, or gives the
// table other entries: the next step computes every tile and copies the
// table again.
void forget_step_memory(step_memory* memory);

// Called at start-up in place of the first step's computing every cell:
// after place_patterns wrote the first generation into the current plane of
// cells and left every cell of the next plane 0, with the completed
// rule_table, on a memory set up for the space. When the table keeps a
// cell whose neighbourhood is all 0 at 0, records the nonzero cells as the
// last step's changes, so that the next step computes only the cells
// beside them; the cells it leaves are 0 in both planes and stay 0.
// Otherwise makes the memory fresh. Reads the current plane once and
// writes no cell; the same rules as after a step hold afterwards (the
// table and the cells must not change without forget_step_memory).
void seed_step_memory(const cell_space* info, const cell_state* cells, const int32_t* rule_table,
                      step_memory* memory);

// The boxes of the changed cells of the last step, one a tile in the
// order of changed (valid after a step; a tile whose flag is 0 has an
// empty box).
inline const tile_box* find_changed_boxes(const step_memory* memory) {
    return memory->boxes[memory->parity];
}

// Which tiles of each tile row changed in the last step, one entry a tile
// row (valid after a step).
inline const tile_row_changes* find_changed_rows(const step_memory* memory) {
    return memory->row_changes[memory->parity];
}

// The spans of the changed cells of the last step, TILE_HEIGHT a tile in
// the order of changed (valid after a step, for the rows inside a changed
// tile's box; the span of a row of it where nothing changed is empty).
inline const tile_span* find_changed_row_spans(const step_memory* memory) {
    return memory->spans[memory->parity];
}
