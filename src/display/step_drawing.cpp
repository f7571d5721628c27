// Drawing what the step and the ring scan computed: the blocks of the cells
// that changed, found through the step's tile flags, and the ring marks.
#include "display/step_drawing.h"

#include <cstddef>
#include <cstdint>

#include "display/display.h"
#include "space/cell_space.h"
#include "space/ring_scan.h"

namespace {

// Ring cells are drawn in the colour of this state.
constexpr int32_t RING_COLOR_STATE = 6;

// Fills the block of every cell of row y, columns [x0, x1), whose new state
// differs from its old one.
void redraw_segment(space_info* info, const int32_t* old_row, const int32_t* new_row, int32_t y,
                    int32_t x0, int32_t x1) {
    for (int32_t x = x0; x < x1; ++x) {
        if (new_row[x] != old_row[x]) display_cell(info, x, y, new_row[x]);
    }
}

// Lists in the memory's column list the tile columns of tile row ty that
// the step flagged as changed; returns how many.
int32_t list_changed_columns(step_memory* memory, int32_t ty) {
    const uint8_t* changed = memory->changed + static_cast<size_t>(ty) * memory->tiles_across;
    int32_t count = 0;
    for (int32_t tx = 0; tx < memory->tiles_across; ++tx) {
        if (changed[tx]) memory->dirty_columns[count++] = tx;
    }
    return count;
}

// Called between the computation and the exchange: redraws the changed
// cells in row order, looking only into the tiles the step flagged. Uses
// the memory's column list as scratch; the flags are left as they are.
void redraw_changed_cells(space_info* info, const int32_t* cells, step_memory* memory) {
    const int32_t* before = cells + info->current_plane;  // not yet exchanged
    const int32_t* after = cells + info->next_plane;
    int32_t width = info->space_width;
    for (int32_t ty = 0; ty < memory->tiles_down; ++ty) {
        int32_t count = list_changed_columns(memory, ty);
        for (int32_t y = begin_of_tile_row(ty); count > 0 && y < end_of_tile_row(ty, info->space_height); ++y) {
            ptrdiff_t row = static_cast<ptrdiff_t>(y) * width;
            for (int32_t i = 0; i < count; ++i) {
                int32_t tx = memory->dirty_columns[i];
                redraw_segment(info, before + row, after + row, y, tx * TILE_WIDTH, end_of_tile_column(tx, width));
            }
        }
    }
}

// Called when display_on and scan_on are both 1. Fills the block of every
// cell that is a ring cell, is not empty now, or was not empty before.
void draw_ring_marks(const space_info* info, const int32_t* cells, const int32_t* marks) {
    const int32_t w = info->space_width;
    const int32_t* now = cells + info->current_plane;
    const int32_t* before = cells + info->next_plane;
    for (int32_t y = 0; y < info->space_height; y++) {
        for (int32_t x = 0; x < w; x++) {
            const ptrdiff_t i = static_cast<ptrdiff_t>(y) * w + x;
            int32_t state;
            if (marks[i] == RING_MARK) {
                state = RING_COLOR_STATE;
            } else if (now[i] != 0) {
                state = now[i];
            } else if (before[i] != 0) {
                state = 0;  // became empty: paint the background over it
            } else {
                continue;  // empty in both: the screen shows it already
            }
            fill_cell_block(info, x, y, info->state_color[state]);
        }
    }
}

}  // namespace

void simulate_cell_on_path(space_info* info, int32_t* cells, const int32_t* rule_table,
                           step_memory* memory, step_path path) {
    compute_generation_on_path(info, cells, rule_table, memory, path);
    if (info->display_on == 1 && info->scan_on == 0) redraw_changed_cells(info, cells, memory);
    exchange_planes(info);
}

void simulate_cell(space_info* info, int32_t* cells, const int32_t* rule_table, step_memory* memory) {
    simulate_cell_on_path(info, cells, rule_table, memory, choose_step_path());
}

void scan(space_info* info, const int32_t* cells, int32_t* scan_buffer) {
    compute_ring_marks(info, cells, scan_buffer);
    if (info->display_on == 1 && info->scan_on == 1) draw_ring_marks(info, cells, scan_buffer);
}
