// The transition step: compute every cell that can change, redraw the cells
// that changed, exchange the planes.
//
// The space is cut into tiles (step_history.h). A tile is computed when it
// or one of its four neighbour tiles on the torus changed in the last step;
// any other tile is left alone, because every cell of it saw the same
// situation in the two generations before and so keeps its state, and the
// plane at next_plane already holds exactly that state there (it is the
// generation before, equal to the current one in such a tile). The first
// step of a run, or one that does not continue the last, computes every
// tile. Row segments are computed by the loops of step_rows.h.
#include <cstddef>
#include <cstdlib>

#include "display/display.h"
#include "space/cell_space.h"
#include "space/step_history.h"
#include "space/step_rows.h"

namespace {

// The step's memory of the last step. Kept here, not by the caller, so that
// simulate_cell keeps its plain interface; it is only a cache: when a call
// does not continue the last one (another array, table, size or plane),
// every tile is computed.
struct tile_memory {
    const int32_t* cells;       // the run that the flags describe
    int32_t width;
    int32_t height;
    int32_t current_plane;      // current_plane after the last step
    int valid;                  // 0: the flags say nothing
    int32_t tiles_across;
    int32_t tiles_down;
    uint8_t* changed;           // per tile: a cell of it changed in the last step
    uint8_t* dirty;             // per tile: to be computed in this step
    int32_t* dirty_columns;     // the dirty tile columns of one band of tiles
    size_t capacity;            // tiles that changed and dirty have room for
    int32_t columns_capacity;   // tile columns that dirty_columns has room for
    const int32_t* compact_source;  // the table that compact_table was made from
    alignas(64) uint8_t compact_table[COMPACT_TABLE_SIZE];
};

tile_memory* get_tile_memory() {
    static tile_memory memory{};
    return &memory;
}

int32_t count_tiles(int32_t cells, int32_t tile_size) {
    return cells / tile_size + (cells % tile_size != 0);
}

// Makes the flags fit a space of width x height. Returns 0 when they
// cannot have room; the step then computes everything.
int fit_tile_memory(tile_memory* memory, int32_t width, int32_t height) {
    int32_t across = count_tiles(width, TILE_WIDTH);
    int32_t down = count_tiles(height, TILE_HEIGHT);
    size_t tiles = static_cast<size_t>(across) * static_cast<size_t>(down);
    if (tiles > memory->capacity) {
        std::free(memory->changed);
        std::free(memory->dirty);
        memory->changed = static_cast<uint8_t*>(std::malloc(tiles));
        memory->dirty = static_cast<uint8_t*>(std::malloc(tiles));
        memory->capacity = memory->changed && memory->dirty ? tiles : 0;
        memory->valid = 0;
        if (memory->capacity == 0) return 0;
    }
    if (across > memory->columns_capacity) {
        std::free(memory->dirty_columns);
        memory->dirty_columns = static_cast<int32_t*>(std::malloc(static_cast<size_t>(across) * sizeof(int32_t)));
        memory->columns_capacity = memory->dirty_columns ? across : 0;
        memory->valid = 0;
        if (memory->columns_capacity == 0) return 0;
    }
    if (across != memory->tiles_across || down != memory->tiles_down) memory->valid = 0;
    memory->tiles_across = across;
    memory->tiles_down = down;
    return 1;
}

// Keeps compact_table equal to rule_table, entry for entry. Comparing costs
// a fraction of a step of any space worth measuring, and it catches a table
// changed in place as surely as another table. Returns 0 when the table is
// not the one the last step used, so the tile flags say nothing about it.
int match_compact_table(tile_memory* memory, const int32_t* rule_table) {
    int32_t difference = 0;
    for (int i = 0; i < NUM_SITUATIONS; ++i) difference |= rule_table[i] ^ memory->compact_table[i];
    int same = memory->compact_source == rule_table && difference == 0;
    if (difference != 0) {
        for (int i = 0; i < NUM_SITUATIONS; ++i) {
            memory->compact_table[i] = static_cast<uint8_t>(rule_table[i]);
        }
    }
    memory->compact_source = rule_table;
    return same;
}

// A tile is dirty when it or a neighbour tile on the torus changed: its
// cells' neighbours all lie in these five tiles.
void mark_dirty_tiles(tile_memory* memory, int continues) {
    int32_t across = memory->tiles_across;
    int32_t down = memory->tiles_down;
    const uint8_t* changed = memory->changed;
    for (int32_t ty = 0; ty < down; ++ty) {
        uint8_t* dirty = memory->dirty + static_cast<size_t>(ty) * across;
        if (!continues) {
            for (int32_t tx = 0; tx < across; ++tx) dirty[tx] = 1;
            continue;
        }
        const uint8_t* here = changed + static_cast<size_t>(ty) * across;
        const uint8_t* above = changed + static_cast<size_t>(ty == 0 ? down - 1 : ty - 1) * across;
        const uint8_t* below = changed + static_cast<size_t>(ty == down - 1 ? 0 : ty + 1) * across;
        for (int32_t tx = 0; tx < across; ++tx) {
            int32_t left = tx == 0 ? across - 1 : tx - 1;
            int32_t right = tx == across - 1 ? 0 : tx + 1;
            dirty[tx] = here[tx] | above[tx] | below[tx] | here[left] | here[right];
        }
    }
}

// Row y of the step, the top and bottom neighbours found by the row tests.
step_row make_step_row(const space_info* info, const int32_t* current, int32_t* next, int32_t y,
                       const uint8_t* rule_table) {
    int32_t width = info->space_width;
    int32_t height = info->space_height;
    ptrdiff_t row = static_cast<ptrdiff_t>(y) * width;
    ptrdiff_t above = static_cast<ptrdiff_t>(y == 0 ? height - 1 : y - 1) * width;
    ptrdiff_t below = static_cast<ptrdiff_t>(y == height - 1 ? 0 : y + 1) * width;
    return step_row{current + above, current + row, current + below, next + row, width, rule_table};
}

void compute_segment(const step_row* r, int32_t x0, int32_t x1, step_path path) {
    if (path == STEP_PATH_AVX2) {
        compute_segment_avx2(r, x0, x1);
    } else {
        compute_segment_portable(r, x0, x1);
    }
}

int32_t end_of_tile(int32_t tx, int32_t width) {
    return tx * TILE_WIDTH + TILE_WIDTH < width ? tx * TILE_WIDTH + TILE_WIDTH : width;
}

// 1 when a cell of [x0, x1) differs between the two rows; stops at the
// first difference, which in a busy tile is found at once.
int differs(const int32_t* old_row, const int32_t* new_row, int32_t x0, int32_t x1) {
    for (int32_t x = x0; x < x1; ++x) {
        if (old_row[x] != new_row[x]) return 1;
    }
    return 0;
}

// Computes the dirty tiles (all tiles when flags is 0) and records in
// changed which of them changed. Rows are cut into segments one tile wide;
// the changes of a band of tiles are looked for once the band is computed.
void compute_tiles(const space_info* info, const int32_t* current, int32_t* next,
                   tile_memory* memory, int flags, step_path path) {
    int32_t width = info->space_width;
    int32_t height = info->space_height;
    const uint8_t* rule_table = memory->compact_table;
    if (!flags) {
        for (int32_t y = 0; y < height; ++y) {
            step_row r = make_step_row(info, current, next, y, rule_table);
            for (int32_t tx = 0; tx * TILE_WIDTH < width; ++tx) {
                compute_segment(&r, tx * TILE_WIDTH, end_of_tile(tx, width), path);
            }
        }
        return;
    }
    int32_t across = memory->tiles_across;
    int32_t* columns = memory->dirty_columns;
    for (int32_t ty = 0; ty < memory->tiles_down; ++ty) {
        const uint8_t* dirty = memory->dirty + static_cast<size_t>(ty) * across;
        uint8_t* changed = memory->changed + static_cast<size_t>(ty) * across;
        int32_t count = 0;
        for (int32_t tx = 0; tx < across; ++tx) {
            changed[tx] = 0;
            if (dirty[tx]) columns[count++] = tx;
        }
        if (count == 0) continue;
        int32_t y_begin = ty * TILE_HEIGHT;
        int32_t y_end = y_begin + TILE_HEIGHT < height ? y_begin + TILE_HEIGHT : height;
        for (int32_t y = y_begin; y < y_end; ++y) {
            step_row r = make_step_row(info, current, next, y, rule_table);
            for (int32_t i = 0; i < count; ++i) {
                compute_segment(&r, columns[i] * TILE_WIDTH, end_of_tile(columns[i], width), path);
            }
        }
        for (int32_t y = y_begin; y < y_end; ++y) {
            ptrdiff_t row = static_cast<ptrdiff_t>(y) * width;
            for (int32_t i = 0; i < count; ++i) {
                int32_t tx = columns[i];
                if (!changed[tx]) {
                    changed[tx] = static_cast<uint8_t>(
                        differs(current + row, next + row, tx * TILE_WIDTH, end_of_tile(tx, width)));
                }
            }
        }
    }
}

// Fills the block of every cell of row y, columns [x0, x1), whose new state
// differs from its old one.
void redraw_segment(space_info* info, const int32_t* old_row, const int32_t* new_row, int32_t y,
                    int32_t x0, int32_t x1) {
    for (int32_t x = x0; x < x1; ++x) {
        if (new_row[x] != old_row[x]) display_cell(info, x, y, new_row[x]);
    }
}

// Redraws the changed cells in row order, looking only into tiles that
// changed (all of the space when flags is 0).
void redraw_changed_cells(space_info* info, const int32_t* current, const int32_t* next,
                          tile_memory* memory, int flags) {
    int32_t width = info->space_width;
    int32_t height = info->space_height;
    if (!flags) {
        for (int32_t y = 0; y < height; ++y) {
            ptrdiff_t row = static_cast<ptrdiff_t>(y) * width;
            redraw_segment(info, current + row, next + row, y, 0, width);
        }
        return;
    }
    int32_t across = memory->tiles_across;
    int32_t* columns = memory->dirty_columns;
    for (int32_t ty = 0; ty < memory->tiles_down; ++ty) {
        const uint8_t* changed = memory->changed + static_cast<size_t>(ty) * across;
        int32_t count = 0;
        for (int32_t tx = 0; tx < across; ++tx) {
            if (changed[tx]) columns[count++] = tx;
        }
        int32_t y_begin = ty * TILE_HEIGHT;
        int32_t y_end = y_begin + TILE_HEIGHT < height ? y_begin + TILE_HEIGHT : height;
        for (int32_t y = y_begin; count > 0 && y < y_end; ++y) {
            ptrdiff_t row = static_cast<ptrdiff_t>(y) * width;
            for (int32_t i = 0; i < count; ++i) {
                redraw_segment(info, current + row, next + row, y, columns[i] * TILE_WIDTH,
                               end_of_tile(columns[i], width));
            }
        }
    }
}

}  // namespace

void reserve_step_history(int32_t width, int32_t height) {
    fit_tile_memory(get_tile_memory(), width, height);
}

void forget_step_history() {
    get_tile_memory()->valid = 0;
}

void simulate_cell_on_path(space_info* info, int32_t* cells, const int32_t* rule_table,
                           step_path path) {
    if (path == STEP_PATH_AVX2 && !has_avx2()) path = STEP_PATH_PORTABLE;
    const int32_t* current = cells + info->current_plane;
    int32_t* next = cells + info->next_plane;
    tile_memory* memory = get_tile_memory();
    int same_table = match_compact_table(memory, rule_table);
    int flags = fit_tile_memory(memory, info->space_width, info->space_height);
    if (flags) {
        int continues = memory->valid && same_table && memory->cells == cells &&
                        memory->width == info->space_width && memory->height == info->space_height &&
                        memory->current_plane == info->current_plane;
        mark_dirty_tiles(memory, continues);
    }
    compute_tiles(info, current, next, memory, flags, path);
    if (info->display_on == 1 && info->scan_on == 0) {
        redraw_changed_cells(info, current, next, memory, flags);
    }
    int32_t previous = info->current_plane;
    info->current_plane = info->next_plane;
    info->next_plane = previous;
    memory->valid = flags;
    memory->cells = cells;
    memory->width = info->space_width;
    memory->height = info->space_height;
    memory->current_plane = info->current_plane;
}

void simulate_cell(space_info* info, int32_t* cells, const int32_t* rule_table) {
    simulate_cell_on_path(info, cells, rule_table, has_avx2() ? STEP_PATH_AVX2 : STEP_PATH_PORTABLE);
}
