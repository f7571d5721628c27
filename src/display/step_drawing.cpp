// Drawing what the step and the ring marks found: the blocks of the cells
// that changed, drawn tile row by tile row as the step computes them, from
// the changed spans it recorded (many spans a kit call, compared sixteen
// or more cells at a time by the kit), and the ring marks. Rows go to the
// kit many cells a call, never a box a cell.
#include "display/step_drawing.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "display/display.h"
#include "display/graphics_kit/grx.h"
#include "space/cell_space.h"
#include "space/ring_marks.h"
#include "space/step_pass.h"
#include "space/step_team.h"
#include "space/step_tiles.h"

namespace {

// Ring cells are drawn in the colour of this state.
constexpr cell_state RING_COLOR_STATE = 6;
// A cell that ring drawing leaves as the screen shows it: empty now and before.
constexpr cell_state NOT_SHOWN = NUM_STATES;
// Cells of a row that ring drawing turns into states to show at a time.
constexpr int32_t RING_STRETCH = 512;

// Stretches of changed cells gathered for one call of the kit.
constexpr int32_t SPANS_A_CALL = 256;
// Stretches of a row at most this many cells apart are drawn as one: the
// kit compares sixteen cells or more at a time, so the unchanged cells
// between cost less than another stretch.
constexpr int32_t SPAN_GAP = 16;

// The stretches of a tile row on their way to the kit, on the stack of
// the thread that draws them: each row's stretch that may still grow, and
// the finished ones.
struct span_batch {
    const space_info* info;
    const cell_state* after;
    const cell_state* before;
    int32_t count;
    GrBlockSpan open[TILE_HEIGHT];  // count 0: none
    GrBlockSpan spans[SPANS_A_CALL];
};

void send_spans(span_batch* batch) {
    if (batch->count == 0) return;
    draw_cell_spans(batch->info, batch->spans, batch->count, batch->after, batch->before, batch->info->space_width);
    batch->count = 0;
}

void finish_stretch(span_batch* batch, GrBlockSpan* open) {
    if (open->count == 0) return;
    if (batch->count == SPANS_A_CALL) send_spans(batch);
    batch->spans[batch->count++] = *open;
    open->count = 0;
}

// Adds the cells [x0, x1) of row y, row r of its tile row, which lie right
// of the stretches of that row added before; joins them to the row's open
// stretch when they are near.
void add_stretch(span_batch* batch, int32_t r, int32_t y, int32_t x0, int32_t x1) {
    GrBlockSpan* open = &batch->open[r];
    if (open->count > 0 && x0 - (open->column + open->count) <= SPAN_GAP) {
        open->count = x1 - open->column;
        return;
    }
    finish_stretch(batch, open);
    *open = GrBlockSpan{x0, y, x1 - x0};
}

// What the step recorded of the changes of one tile row: the changed
// flags, boxes and row spans of its tiles, and which of them changed.
struct tile_row_record {
    const uint8_t* changed;
    const tile_box* boxes;
    const tile_span* spans;
    tile_row_changes changes;
};

// The record of tile row ty in the arrays of a step pass: this step's,
// before the pass ends (it is drawn as soon as it is computed).
tile_row_record find_tile_row_record(const step_pass* pass, int32_t ty) {
    const size_t row = static_cast<size_t>(ty) * pass->memory->tiles_across;
    return tile_row_record{pass->memory->changed + row, pass->boxes + row, pass->spans + row * TILE_HEIGHT,
                           pass->rows[ty]};
}

// Adds the changed spans of tile row ty, tile by tile from the left, so
// that the spans of a row in tiles side by side join.
void add_tile_row(span_batch* batch, const tile_row_record& record, int32_t ty) {
    const int32_t y0 = begin_of_tile_row(ty);
    for (int32_t tx = record.changes.first; tx <= record.changes.last; ++tx) {
        if (!record.changed[tx]) continue;
        const tile_span* spans = record.spans + static_cast<size_t>(tx) * TILE_HEIGHT;
        const int32_t x = tx * TILE_WIDTH;
        for (int32_t r = record.boxes[tx].y0; r < record.boxes[tx].y1; ++r) {
            if (spans[r].x0 < spans[r].x1) add_stretch(batch, r, y0 + r, x + spans[r].x0, x + spans[r].x1);
        }
    }
    for (GrBlockSpan& open : batch->open) finish_stretch(batch, &open);
}

// A batch for the pass's planes: the new states against the old ones.
void start_batch(span_batch* batch, const space_info* info, const step_pass* pass) {
    batch->info = info;
    batch->after = pass->next;
    batch->before = pass->current;
    batch->count = 0;
    for (GrBlockSpan& open : batch->open) open.count = 0;
}

// Computes tile row ty of the pass and draws its changed cells at once,
// while the rows the step just read and wrote are still in the caches.
// Writes only what compute_tile_row writes and the screen's rows of the
// tile row, so tile rows can be done on several threads at once.
int32_t compute_and_draw_tile_row(const space_info* info, const step_pass* pass, int32_t ty) {
    const int32_t changed = compute_tile_row(pass, ty);
    if (changed == 0) return 0;  // nothing to draw
    span_batch batch;
    start_batch(&batch, info, pass);
    add_tile_row(&batch, find_tile_row_record(pass, ty), ty);
    send_spans(&batch);
    return changed;
}

// A generation computed and drawn on the team: the tile rows in as many
// bands as threads, each thread starting on a band of its own, the same
// band every generation, so that the screen's rows it draws and the rows
// of the planes it reads stay in its core's caches from one generation to
// the next (the pixels of a busy field cost more to fetch from another
// core than to draw). A thread done with its band takes rows of the next
// ones, so a thread slowed down by others is waited for little.
constexpr int32_t MOST_BANDS = 64;

// The tile rows [next, end) of one band not yet taken, on a cache line of
// its own.
struct alignas(64) row_band {
    std::atomic<int32_t> next;
    int32_t end;
};

struct drawn_pass_job {
    const space_info* info;
    const step_pass* pass;
    int32_t bands;
    std::atomic<int64_t> changed_tiles;
    row_band band[MOST_BANDS];
};

// The band a thread starts on: handed out once a thread, on its first
// generation, and kept for the run; threads of other teams may share one.
std::atomic<int32_t> home_bands_given{0};
thread_local int32_t home_band = -1;

// Called on the team's threads, any number of times a generation: computes
// and draws the tile rows not yet taken, its home band's first.
void compute_and_draw_bands(void* context, int32_t) {
    drawn_pass_job* job = static_cast<drawn_pass_job*>(context);
    if (home_band < 0) home_band = home_bands_given.fetch_add(1, std::memory_order_relaxed) & (MOST_BANDS - 1);
    int64_t changed = 0;
    for (int32_t k = 0; k < job->bands; ++k) {
        row_band& band = job->band[(home_band + k) % job->bands];
        for (int32_t ty; (ty = band.next.fetch_add(1, std::memory_order_relaxed)) < band.end;) {
            changed += compute_and_draw_tile_row(job->info, job->pass, ty);
        }
    }
    job->changed_tiles.fetch_add(changed, std::memory_order_relaxed);
}

// One generation of the step with its drawing folded in, each tile row
// drawn by the thread that computed it, right after it: the same next
// plane, step memory and pixels as compute_generation followed by a
// drawing of every changed cell. On the team's threads where the last step's
// change is large enough to gain from them (team_gains, the step's own
// threshold), else on the calling thread.
void compute_and_draw_generation(space_info* info, cell_state* cells, const int32_t* rule_table,
                                 step_memory* memory, step_team* team, step_path path) {
    step_pass pass;
    begin_step_pass(info->space, cells, rule_table, memory, path, &pass);
    const int32_t down = memory->tiles_down;
    const int32_t threads = team != nullptr ? count_team_threads(team) : 1;
    if (!team_gains(team, memory->changed_tiles * TILE_WIDTH * TILE_HEIGHT) || down < 2) {
        int64_t changed = 0;
        for (int32_t ty = 0; ty < down; ++ty) changed += compute_and_draw_tile_row(info, &pass, ty);
        end_step_pass(&pass, changed);
        return;
    }
    drawn_pass_job job{info, &pass, threads < MOST_BANDS ? threads : MOST_BANDS, {0}, {}};
    for (int32_t b = 0; b < job.bands; ++b) {
        job.band[b].next.store(static_cast<int32_t>(int64_t{down} * b / job.bands), std::memory_order_relaxed);
        job.band[b].end = static_cast<int32_t>(int64_t{down} * (b + 1) / job.bands);
    }
    run_pieces_on_team(team, threads, compute_and_draw_bands, &job);
    end_step_pass(&pass, job.changed_tiles.load(std::memory_order_relaxed));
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
    if (info->display_on == 1 && info->ring_marks_on == 0) {
        compute_and_draw_generation(info, cells, rule_table, memory, nullptr, path);
    } else {
        compute_generation_on_path(info->space, cells, rule_table, memory, path);
    }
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
    if (info->display_on == 1 && info->ring_marks_on == 0) {
        compute_and_draw_generation(info, cells, rule_table, memory, team, choose_step_path());
    } else {
        compute_generation_on_team(info->space, cells, rule_table, memory, team);
    }
    exchange_planes(info->space);
}

void show_ring_marks_on_team(space_info* info, const cell_state* cells, int32_t* ring_marks, step_team* team) {
    compute_ring_marks_on_team(info->space, cells, ring_marks, team);
    if (info->display_on == 1 && info->ring_marks_on == 1) draw_ring_marks(info, cells, ring_marks);
}
