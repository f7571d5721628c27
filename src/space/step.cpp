// The transition step: compute every cell that can change, redraw the cells
// that changed, exchange the planes.
//
// The space is cut into tiles (step_history.h). A tile is computed when it
// or one of its four neighbour tiles on the torus changed in the last step;
// any other tile is left alone, because every cell of it saw the same
// situation in the two generations before and so keeps its state, and the
// plane at next_plane already holds exactly that state there (it is the
// generation before, equal to the current one in such a tile). The first
// step after the step memory was set up or forgotten computes every tile. Row segments are computed by the loops of step_rows.h.
#include <cstddef>
#include <cstdlib>

#include "display/display.h"
#include "space/cell_space.h"
#include "space/step_history.h"
#include "space/step_rows.h"

namespace {

// Copies the completed table into the memory, one byte an entry, and
// clears the padding behind it that the vector loop may read.
void copy_rule_bytes(step_memory* memory, const int32_t* rule_table) {
    for (int i = 0; i < NUM_SITUATIONS; ++i) memory->rule_bytes[i] = static_cast<uint8_t>(rule_table[i]);
    for (int i = NUM_SITUATIONS; i < COMPACT_TABLE_SIZE; ++i) memory->rule_bytes[i] = 0;
}

// A tile is dirty when it or a neighbour tile on the torus changed: its
// cells' neighbours all lie in these five tiles.
void mark_dirty_tiles(step_memory* memory, int continues) {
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
                   step_memory* memory, int flags, step_path path) {
    int32_t width = info->space_width;
    int32_t height = info->space_height;
    const uint8_t* rule_table = memory->rule_bytes;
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
                          step_memory* memory, int flags) {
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

void simulate_cell_on_path(space_info* info, int32_t* cells, const int32_t* rule_table,
                           step_memory* memory, step_path path) {
    if (path == STEP_PATH_AVX2 && !has_avx2()) path = STEP_PATH_PORTABLE;
    const int32_t* current = cells + info->current_plane;
    int32_t* next = cells + info->next_plane;
    if (memory->fresh) copy_rule_bytes(memory, rule_table);
    // A memory laid out for another size is never read: every tile is computed.
    int flags = memory->tiles_across == count_tiles(info->space_width, TILE_WIDTH) &&
                memory->tiles_down == count_tiles(info->space_height, TILE_HEIGHT);
    if (flags) mark_dirty_tiles(memory, !memory->fresh);
    compute_tiles(info, current, next, memory, flags, path);
    if (info->display_on == 1 && info->scan_on == 0) {
        redraw_changed_cells(info, current, next, memory, flags);
    }
    int32_t previous = info->current_plane;
    info->current_plane = info->next_plane;
    info->next_plane = previous;
    memory->fresh = !flags;
}

void simulate_cell(space_info* info, int32_t* cells, const int32_t* rule_table, step_memory* memory) {
    simulate_cell_on_path(info, cells, rule_table, memory, has_avx2() ? STEP_PATH_AVX2 : STEP_PATH_PORTABLE);
}
