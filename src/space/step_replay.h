// The step's replay of tiles that repeat themselves (tile_history.h): the
// check that a tile may be replayed, the replay, and the lists that every
// other tile the step changes leaves for later checks. Only step.cpp
// includes it, into both builds of its tile row: the tests that let most
// tiles pass by are inlined there by force, while the checks, the replay
// and the lists are calls, so that the tile row's own loops keep their
// registers. Start reading at can_replay_tile.
#pragma once

#include <cstddef>
#include <cstdint>

#include "space/step_pass.h"
#include "space/step_tiles.h"
#include "space/tile_history.h"
#include "space/torus.h"

// The list of generation g in history h, or nullptr when the tile did
// not change in g.
[[gnu::always_inline]] inline const change_list* find_change_list(const tile_history* h, uint64_t g) {
    const change_list* list = &h->lists[g % HISTORY_SLOTS];
    return list->generation == g ? list : nullptr;
}

// The cells of a tile that a check looks at: bit x of columns and bit r
// of rows (all of them, or the column or row that touches a neighbour).
struct tile_cells {
    uint64_t columns;
    uint32_t rows;
};

// Whether the cells of tile `tile` (its first cell at offset first of the
// planes) that cells names are in the current plane what they were
// REPLAY_PERIOD generations before: each that changed since is back at
// its state before its first change. false when a list was too long.
[[gnu::always_inline]] inline bool repeats_itself(const step_pass* p, size_t tile, ptrdiff_t first, tile_cells cells) {
    const uint64_t now = p->generation - 1;  // the current plane's
    // A neighbour's thread may be writing it: read whole, and either value
    // is right (the one written now concerns the lists after these).
    if (__atomic_load_n(&p->memory->replay_times[tile].complete_from, __ATOMIC_RELAXED) > now + 1 - REPLAY_PERIOD) {
        return false;
    }
    const tile_history* h = &p->memory->history[tile];
    const ptrdiff_t width = p->info->space_width;
    uint64_t seen[TILE_HEIGHT] = {};
    for (uint64_t g = now + 1 - REPLAY_PERIOD; g <= now; ++g) {
        const change_list* list = find_change_list(h, g);
        if (list == nullptr) continue;
        if (list->count > HISTORY_CELLS) return false;
        for (int32_t k = 0; k < list->count; ++k) {
            const cell_change c = list->cells[k];
            const int32_t r = c.at >> 6;
            const int32_t x = c.at & 63;
            if ((cells.rows >> r & 1) == 0 || (cells.columns >> x & 1) == 0 || (seen[r] >> x & 1) != 0) continue;
            seen[r] |= uint64_t{1} << x;
            if (p->current[first + r * width + x] != c.before) return false;
        }
    }
    return true;
}

// The offset in the planes of the first cell of tile (tx, ty).
[[gnu::always_inline]] inline ptrdiff_t find_tile_start(const step_pass* p, int32_t tx, int32_t ty) {
    return static_cast<ptrdiff_t>(begin_of_tile_row(ty)) * p->info->space_width + tx * TILE_WIDTH;
}

// Whether tile (tx, ty) is now, with the cells of its neighbours
// that touch it, what it was REPLAY_PERIOD generations before, so that
// its next generation is the one of REPLAY_PERIOD - 1 generations before.
// A tile or neighbour replayed in the last step repeats itself whole; the
// others are checked from their lists. After a failed check the tile
// waits before the next (MOST_MISSES).
[[gnu::noinline]] inline bool check_tile_repeats(const step_pass* p, int32_t tx, int32_t ty) {
    const int32_t across = p->memory->tiles_across;
    const int32_t down = p->memory->tiles_down;
    const size_t tile = static_cast<size_t>(ty) * across + tx;
    tile_replay_times* times = p->memory->replay_times;
    const uint64_t now = p->generation - 1;
    const int32_t lx = wrap_before(tx, across);
    const int32_t up = wrap_before(ty, down);
    const size_t row = static_cast<size_t>(ty) * across;
    const uint64_t* last = p->last_replayed;
    // The common case of settled debris: all five replayed last time.
    if (last[tile] == now && last[row + lx] == now && last[row + wrap_after(tx, across)] == now &&
        last[static_cast<size_t>(up) * across + tx] == now &&
        last[static_cast<size_t>(wrap_after(ty, down)) * across + tx] == now) {
        return true;
    }
    const int32_t height = p->info->space_height;
    const int32_t width = p->info->space_width;
    const uint32_t all_rows = ~uint32_t{0};
    struct side {
        int32_t x, y;
        tile_cells cells;
    };
    const int32_t up_height = end_of_tile_row(up, height) - begin_of_tile_row(up);
    const int32_t left_width = end_of_tile_column(lx, width) - lx * TILE_WIDTH;
    const side sides[] = {{tx, ty, {~uint64_t{0}, all_rows}},
                          {lx, ty, {uint64_t{1} << (left_width - 1), all_rows}},
                          {wrap_after(tx, across), ty, {1, all_rows}},
                          {tx, up, {~uint64_t{0}, uint32_t{1} << (up_height - 1)}},
                          {tx, wrap_after(ty, down), {~uint64_t{0}, 1}}};
    for (const side& s : sides) {
        const size_t at = static_cast<size_t>(s.y) * across + s.x;
        if (last[at] == now) continue;
        if (!repeats_itself(p, at, find_tile_start(p, s.x, s.y), s.cells)) {
            const uint32_t misses = times[tile].misses < MOST_MISSES ? times[tile].misses + 1 : MOST_MISSES;
            times[tile].misses = misses;
            times[tile].next_check = p->generation + (uint64_t{REPLAY_PERIOD} << (misses - 1));
            return false;
        }
    }
    times[tile].misses = 0;
    return true;
}

// Called for each tile the step may change, before its dirty cells are
// found: whether it is replayed (check_tile_repeats), where the step
// replays at all and the tile is not waiting after a failed check.
[[gnu::always_inline]] inline bool can_replay_tile(const step_pass* p, int32_t tx, int32_t ty) {
    if (!p->replays) return false;
    const size_t tile = static_cast<size_t>(ty) * p->memory->tiles_across + tx;
    if (p->memory->replay_times[tile].next_check > p->generation) return false;
    return check_tile_repeats(p, tx, ty);
}

// Called after tile (tx, ty) was computed and its record made (masks, the
// box of its changes): its list for this step's generation, each changed
// cell with its states before and after, or a list too long to keep.
// Nothing when it did not change.
[[gnu::noinline]] inline void keep_tile_changes(const step_pass* p, int32_t tx, int32_t ty, tile_box box,
                                                bool whole) {
    if (box.x0 >= box.x1) return;
    const size_t tile = static_cast<size_t>(ty) * p->memory->tiles_across + tx;
    if (whole) {
        // Its list would not be complete: neither it nor a neighbour is
        // checked through it until a whole period of lists is.
        __atomic_store_n(&p->memory->replay_times[tile].complete_from, p->generation + 1, __ATOMIC_RELAXED);
        p->memory->replay_times[tile].next_check = p->generation + REPLAY_PERIOD + 1;
        return;
    }
    change_list* list = &p->memory->history[tile].lists[p->generation % HISTORY_SLOTS];
    list->generation = p->generation;
    list->count = HISTORY_CELLS + 1;
    const uint64_t* masks = p->masks + tile * TILE_HEIGHT;
    int32_t count = 0;
    for (int32_t r = box.y0; r < box.y1; ++r) {
        const ptrdiff_t row = find_tile_start(p, tx, ty) + static_cast<ptrdiff_t>(r) * p->info->space_width;
        for (uint64_t m = masks[r]; m != 0; m &= m - 1) {
            if (count == HISTORY_CELLS) return;
            const int32_t x = __builtin_ctzll(m);
            const uint16_t at = static_cast<uint16_t>(r << 6 | x);
            list->cells[count++] = cell_change{at, p->current[row + x], p->next[row + x]};
        }
    }
    list->count = count;
}

// Called in place of computing tile (tx, ty), of h rows, when
// can_replay_tile said so: writes the next generation, the one of
// REPLAY_PERIOD - 1 generations before, into the next plane, which holds
// the generation before the current one; makes the tile's record and its
// list as a computing would; returns the box of its changes.
[[gnu::noinline]] inline tile_box replay_tile(const step_pass* p, int32_t tx, int32_t ty, int32_t h) {
    const size_t tile = static_cast<size_t>(ty) * p->memory->tiles_across + tx;
    tile_history* history = &p->memory->history[tile];
    const uint64_t now = p->generation - 1;
    cell_state* rows_of_next[TILE_HEIGHT];
    rows_of_next[0] = p->next + find_tile_start(p, tx, ty);
    for (int32_t r = 1; r < h; ++r) rows_of_next[r] = rows_of_next[r - 1] + p->info->space_width;
    auto cell = [&](cell_change c) -> cell_state& { return rows_of_next[c.at >> 6][c.at & 63]; };
    // What changed now stays so in the next generation, unless it changes
    // again as it did REPLAY_PERIOD generations ago (then is repeated).
    if (const change_list* last = find_change_list(history, now)) {
        for (int32_t k = 0; k < last->count; ++k) cell(last->cells[k]) = last->cells[k].after;
    }
    uint64_t* masks = p->masks + tile * TILE_HEIGHT;
    tile_span* spans = p->spans + tile * TILE_HEIGHT;
    for (int32_t r = 0; r < h; ++r) {
        masks[r] = 0;
        spans[r] = tile_span{0, 0};
    }
    p->taken_whole[tile] = 0;
    p->replayed[tile] = p->generation;
    const change_list* again = find_change_list(history, now + 1 - REPLAY_PERIOD);
    if (again == nullptr) return tile_box{0, 0, 0, 0};
    uint64_t columns = 0;
    uint32_t rows = 0;
    for (int32_t k = 0; k < again->count; ++k) {
        const cell_change c = again->cells[k];
        cell(c) = c.after;
        masks[c.at >> 6] |= uint64_t{1} << (c.at & 63);
        columns |= uint64_t{1} << (c.at & 63);
        rows |= uint32_t{1} << (c.at >> 6);
    }
    for (uint32_t left = rows; left != 0; left &= left - 1) {
        const int32_t r = __builtin_ctz(left);
        spans[r] = tile_span{static_cast<uint8_t>(__builtin_ctzll(masks[r])),
                             static_cast<uint8_t>(64 - __builtin_clzll(masks[r]))};
    }
    change_list* list = &history->lists[p->generation % HISTORY_SLOTS];
    *list = *again;
    list->generation = p->generation;
    return tile_box{static_cast<uint8_t>(__builtin_ctzll(columns)), static_cast<uint8_t>(64 - __builtin_clzll(columns)),
                    static_cast<uint8_t>(__builtin_ctz(rows)), static_cast<uint8_t>(32 - __builtin_clz(rows))};
}
