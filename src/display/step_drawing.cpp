// Drawing what the step and the ring marks found: the blocks of the cells
// that changed, found through the step's tile flags and compared a run of
// tiles at a time by the kit, and the ring marks. Rows go to the kit many
// cells a call (draw_cells), never a box a cell.
#include "display/step_drawing.h"

#include <cstddef>
#include <cstdint>

#include "display/display.h"
#include "space/cell_space.h"
#include "space/ring_marks.h"
#include "space/step_team.h"
#include "space/step_tiles.h"

namespace {

// Ring cells are drawn in the colour of this state.
constexpr cell_state RING_COLOR_STATE = 6;
// A cell that ring drawing leaves as the screen shows it: empty now and before.
constexpr cell_state NOT_SHOWN = NUM_STATES;
// Cells of a row that ring drawing turns into states to show at a time.
constexpr int32_t RING_STRETCH = 512;

// Called between the computation and the exchange: redraws the changed
// cells of the tile rows [ty0, ty1), looking only into the tiles the step
// flagged; tiles side by side in a tile row make one call. Writes nothing
// but the screen's rows of those tile rows, so that bands of tile rows can
// be drawn on several threads at once.
void redraw_tile_rows(const space_info* info, const cell_state* cells, const step_memory* memory, int32_t ty0,
                      int32_t ty1) {
    const cell_state* before = cells + info->space->current_plane;  // not yet exchanged
    const cell_state* after = cells + info->space->next_plane;
    const int32_t width = info->space_width;
    const tile_row_changes* rows = find_changed_rows(memory);
    for (int32_t ty = ty0; ty < ty1; ++ty) {
        if (rows[ty].count == 0) continue;
        const uint8_t* changed = memory->changed + static_cast<size_t>(ty) * memory->tiles_across;
        const int32_t y0 = begin_of_tile_row(ty);
        const int32_t lines = end_of_tile_row(ty, info->space_height) - y0;
        for (int32_t tx = rows[ty].first; tx <= rows[ty].last;) {
            if (!changed[tx]) {
                ++tx;
                continue;
            }
            int32_t end = tx + 1;
            while (end <= rows[ty].last && changed[end]) ++end;
            const int32_t x0 = tx * TILE_WIDTH;
            const int32_t x1 = end_of_tile_column(end - 1, width);
            const ptrdiff_t at = static_cast<ptrdiff_t>(y0) * width + x0;
            draw_cells(info, x0, y0, x1 - x0, lines, after + at, before + at, width, NO_STATE_SKIPPED);
            tx = end;
        }
    }
}

void redraw_changed_cells(space_info* info, const cell_state* cells, step_memory* memory) {
    redraw_tile_rows(info, cells, memory, 0, memory->tiles_down);
}

// The drawing of a step shared on the team: bands of tile rows, a few a
// thread, so that a thread slowed down by other work is waited for little.
constexpr int32_t DRAWING_BANDS_A_THREAD = 4;

struct redraw_job {
    const space_info* info;
    const cell_state* cells;
    const step_memory* memory;
    int32_t rows_a_band;
};

void redraw_band(void* context, int32_t band) {
    const redraw_job* job = static_cast<const redraw_job*>(context);
    const int32_t ty0 = band * job->rows_a_band;
    const int32_t ty1 = ty0 + job->rows_a_band < job->memory->tiles_down ? ty0 + job->rows_a_band
                                                                          : job->memory->tiles_down;
    redraw_tile_rows(job->info, job->cells, job->memory, ty0, ty1);
}

// redraw_changed_cells on the team's threads, where the change is large
// enough to gain from them (the step's own threshold: TEAM_MIN_CELLS).
void redraw_changed_cells_on_team(space_info* info, const cell_state* cells, step_memory* memory, step_team* team) {
    const int32_t threads = count_team_threads(team);
    if (threads == 1 || memory->changed_tiles * TILE_WIDTH * TILE_HEIGHT < TEAM_MIN_CELLS) {
        redraw_changed_cells(info, cells, memory);
        return;
    }
    const int32_t down = memory->tiles_down;
    const int32_t wanted = threads * DRAWING_BANDS_A_THREAD;
    const int32_t rows_a_band = down / wanted > 0 ? (down + wanted - 1) / wanted : 1;
    redraw_job job{info, cells, memory, rows_a_band};
    run_pieces_on_team(team, (down + rows_a_band - 1) / rows_a_band, redraw_band, &job);
}

// Called when display_on and ring_marks_on are both 1. Fills the block of every
// cell that is a ring cell, is not empty now, or was not empty before: the
// row is turned, a stretch at a time, into the states to show, and drawn.
void draw_ring_marks(const space_info* info, const cell_state* cells, const int32_t* marks) {
    const int32_t w = info->space_width;
    const cell_state* now = cells + info->space->current_plane;
    const cell_state* before = cells + info->space->next_plane;
    cell_state shown[RING_STRETCH];
    for (int32_t y = 0; y < info->space_height; y++) {
        for (int32_t x0 = 0; x0 < w; x0 += RING_STRETCH) {
            int32_t count = w - x0 < RING_STRETCH ? w - x0 : RING_STRETCH;
            const ptrdiff_t at = static_cast<ptrdiff_t>(y) * w + x0;
            for (int32_t i = 0; i < count; ++i) {
                cell_state state = now[at + i] != 0 || before[at + i] != 0 ? now[at + i] : NOT_SHOWN;
                shown[i] = marks[at + i] == RING_MARK ? RING_COLOR_STATE : state;  // 0 now: the background
            }
            draw_cells(info, x0, y, count, 1, shown, nullptr, count, NOT_SHOWN);
        }
    }
}

}  // namespace

void simulate_cell_on_path(space_info* info, cell_state* cells, const int32_t* rule_table,
                           step_memory* memory, step_path path) {
    compute_generation_on_path(info->space, cells, rule_table, memory, path);
    if (info->display_on == 1 && info->ring_marks_on == 0) redraw_changed_cells(info, cells, memory);
    exchange_planes(info->space);
}

void simulate_cell(space_info* info, cell_state* cells, const int32_t* rule_table, step_memory* memory) {
    simulate_cell_on_path(info, cells, rule_table, memory, choose_step_path());
}

void show_ring_marks(space_info* info, const cell_state* cells, int32_t* ring_marks) {
    compute_ring_marks(info->space, cells, ring_marks);
    if (info->display_on == 1 && info->ring_marks_on == 1) draw_ring_marks(info, cells, ring_marks);
}

void simulate_cell_on_team(space_info* info, cell_state* cells, const int32_t* rule_table, step_memory* memory,
                           step_team* team) {
    compute_generation_on_team(info->space, cells, rule_table, memory, team);
    if (info->display_on == 1 && info->ring_marks_on == 0) redraw_changed_cells_on_team(info, cells, memory, team);
    exchange_planes(info->space);
}

void show_ring_marks_on_team(space_info* info, const cell_state* cells, int32_t* ring_marks, step_team* team) {
    compute_ring_marks_on_team(info->space, cells, ring_marks, team);
    if (info->display_on == 1 && info->ring_marks_on == 1) draw_ring_marks(info, cells, ring_marks);
}
