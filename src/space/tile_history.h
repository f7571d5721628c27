// The history of a tile's changes, kept by the step so that a tile that
// repeats itself every few generations is replayed rather than computed.
//
// Settled debris is mostly oscillators, and a cell whose neighbourhood is
// the one of REPLAY_PERIOD generations ago takes the state it took then.
// So the step keeps, for each tile, the cells that changed in each of the
// last HISTORY_SLOTS generations with their states before and after
// (change_list). When the tile's cells now are those of REPLAY_PERIOD
// generations ago, and so are the cells of its four neighbours that touch
// it, its next generation is the one of REPLAY_PERIOD - 1 generations ago:
// the step writes it from the lists, with the records a computing would
// leave (step_replay.h, replay_tile). A list too long to keep says so, a
// tile computed whole (busy) marks its lists incomplete, and such a tile
// is computed. The lists are the step's own; nothing else reads them.
// Start reading at can_replay_tile.
#pragma once

#include <cstdint>

// The period that a replayed tile repeats with; tiles repeating every 1 or
// 2 generations repeat with it too.
constexpr int32_t REPLAY_PERIOD = 4;

// Lists kept a tile: the REPLAY_PERIOD that a check reads and the one the
// step writes meanwhile, so that a tile's neighbours, which may be on
// other threads, read its lists while it writes its next.
constexpr int32_t HISTORY_SLOTS = REPLAY_PERIOD + 1;

// The least tiles the last step must have changed for the step to keep
// lists and replay: below it a generation costs little, and the lists and
// checks would cost more than a replay saves.
constexpr int64_t REPLAY_LEAST_TILES = 64;

// The most changed cells a list holds; a tile of settled debris changes
// in about nine cells a generation, rarely more than 24.
constexpr int32_t HISTORY_CELLS = 24;

// One cell of a tile that changed in a generation: at = 64 * row + column
// of the tile.
struct cell_change {
    uint16_t at;
    uint8_t before;
    uint8_t after;
};

// The cells of one tile that changed in generation `generation`, in the
// order of their rows and columns; count > HISTORY_CELLS when there were
// too many to keep. A slot whose generation is not the one asked for says
// that the tile did not change then: a step that changes a tile writes
// its list, or, computing it whole, marks its lists incomplete
// (tile_replay_times).
struct change_list {
    uint64_t generation;
    int32_t count;
    cell_change cells[HISTORY_CELLS];
};

// One tile's lists, slot g % HISTORY_SLOTS for generation g.
struct tile_history {
    change_list lists[HISTORY_SLOTS];
};

// What the step keeps of each tile beside its lists, in arrays of their
// own so that a dense field, whose tiles are all computed whole, touches
// two words a tile and no list.
struct tile_replay_times {
    uint64_t complete_from;  // the first generation whose list is complete (after one computed whole)
    uint64_t next_check;     // the first generation at which the step looks again at whether it repeats
    uint32_t misses;         // checks failed in a row, up to MOST_MISSES
};

// After a failed check a tile waits REPLAY_PERIOD generations before the
// next, twice that after two failed in a row, and so on up to
// MOST_MISSES: a field that does not repeat itself pays for few checks.
constexpr uint32_t MOST_MISSES = 5;
