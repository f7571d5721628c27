// The transition step: compute every cell that can change, record where
// cells changed, exchange the planes. Drawing the changed cells is the
// display's business (display/step_drawing.cpp), between the two.
//
// A cell can change only when a cell of its neighbourhood (itself and its
// four neighbours) changed in the last step: otherwise it sees the
// situation of the generation before, and so keeps its state, and the
// plane at next_plane already holds exactly that state (it is the
// generation before, equal to the current one at that cell). So the step
// keeps, for each tile (step_tiles.h), the span of columns that changed in
// each of its rows (step_memory.h), and computes only the cells beside
// them: a span grows by one cell in its row and is copied to the rows
// above and below, across tile edges and the torus's edges. A tile row
// with no change in it or beside it is passed over at the cost of three
// counts, and so is every tile column away from the changed ones, so the
// cost follows the activity rather than the space. A busy tile is
// computed whole, and busy tiles side by side as one long span. The first
// step after the step memory was set up or forgotten computes every cell.
//
// Every tile row is one piece of work (step_pass.h), which lets the step
// team share a generation among threads; start reading at
// compute_generation_on_path.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "space/byte_rows.h"
#include "space/cell_space.h"
#include "space/step_pass.h"
#include "space/step_team.h"
#include "space/step_tiles.h"
#include "space/torus.h"

namespace {

// The tiles of a tile row handled as one piece: their dirty boxes are
// kept on the stack between computing and looking for changes.
constexpr int32_t SEGMENT_TILES = 64;

// Spans of at most this many cells are compared here, cell by cell, and
// computed by the portable loop: the vector loops' set-up costs more than
// they save there.
constexpr int32_t NARROW_SPAN_CELLS = 32;

bool is_empty(tile_box box) {
    return box.x0 >= box.x1;
}

// The cells across of tile column tx and the rows of tile row ty (the
// last ones may be partial).
int32_t tile_width(const step_pass* p, int32_t tx) {
    return end_of_tile_column(tx, p->info->space_width) - tx * TILE_WIDTH;
}

int32_t tile_height(const step_pass* p, int32_t ty) {
    return end_of_tile_row(ty, p->info->space_height) - begin_of_tile_row(ty);
}

// The dirty cells of one tile: a span of columns for each of its rows,
// and their count.
struct dirty_tile {
    tile_span rows[TILE_HEIGHT];
    int32_t top, bottom;  // the dirty rows lie in [top, bottom)
    int32_t cells;
    int32_t whole;  // 1: busy, computed whole (see is_busy)
};

// A tile (w x h cells) with at least three quarters of its cells dirty is busy: it is
// computed whole, so that busy tiles next to each other make long spans,
// and only its first and last changed rows are looked for.
bool is_busy(int32_t cells, int32_t w, int32_t h) {
    return cells * 4 >= 3 * w * h;
}

// Makes d the whole tile of w x h cells (its width kept in rows[0]).
void make_whole(dirty_tile* d, int32_t w, int32_t h) {
    d->rows[0] = tile_span{0, static_cast<uint8_t>(w)};
    d->top = 0;
    d->bottom = h;
    d->cells = w * h;
    d->whole = 1;
}

bool is_empty(tile_span span) {
    return span.x0 >= span.x1;
}

// The dirty spans under construction, as ints.
struct span_union {
    int32_t x0[TILE_HEIGHT];
    int32_t x1[TILE_HEIGHT];
    int32_t top, bottom;  // the rows added to lie in [top, bottom)

    void add(int32_t r, int32_t a0, int32_t a1) {
        x0[r] = a0 < x0[r] ? a0 : x0[r];
        x1[r] = a1 > x1[r] ? a1 : x1[r];
        top = r < top ? r : top;
        bottom = r + 1 > bottom ? r + 1 : bottom;
    }
};

// The spans of tile (x, y) in the last step, with its box in *box, or
// null when it did not change (tiles outside the changed columns of their
// row hold stale boxes).
const tile_span* find_last_spans(const step_pass* p, int32_t x, int32_t y, tile_box* box) {
    const tile_row_changes& row = p->last_rows[y];
    if (row.count == 0 || x < row.first || x > row.last) return nullptr;
    size_t tile = static_cast<size_t>(y) * p->memory->tiles_across + x;
    *box = p->last_boxes[tile];
    if (is_empty(*box)) return nullptr;
    return p->last_spans + tile * TILE_HEIGHT;
}

// The cells of tile (tx, ty), w x h cells, that this step must compute:
// those with a neighbour, or themselves, changed in the last step. A
// changed span of the tile's own rows grows by one cell each way in its
// row and adds its columns to the rows above and below; a changed span of
// the tile on the left that reaches its right edge adds column 0 to the
// same row, and so on for the other three sides (on the torus; with one
// tile across or down, the tile is its own neighbour, and it all still
// holds).
void find_dirty_tile(const step_pass* p, int32_t tx, int32_t ty, int32_t w, int32_t h, dirty_tile* d) {
    d->whole = 0;
    if (p->fresh) {
        make_whole(d, w, h);
        return;
    }
    const int32_t across = p->memory->tiles_across;
    const int32_t down = p->memory->tiles_down;
    tile_box own_box{}, left_box{}, right_box{}, above_box{}, below_box{};
    const tile_span* own = find_last_spans(p, tx, ty, &own_box);
    if (own != nullptr && is_busy((own_box.x1 - own_box.x0) * (own_box.y1 - own_box.y0), w, h)) {
        // A tile that was busy is busy again, its own changes alone making
        // it so: the common case of a busy field, taken without the rest.
        int32_t own_cells = 0;
        for (int32_t r = own_box.y0; r < own_box.y1; ++r) own_cells += own[r].x1 - own[r].x0;
        if (is_busy(own_cells, w, h)) {
            make_whole(d, w, h);
            return;
        }
    }
    int32_t left = wrap_before(tx, across);
    int32_t up = wrap_before(ty, down);
    const tile_span* l = find_last_spans(p, left, ty, &left_box);
    const tile_span* right = find_last_spans(p, wrap_after(tx, across), ty, &right_box);
    const tile_span* above = find_last_spans(p, tx, up, &above_box);
    const tile_span* below = find_last_spans(p, tx, wrap_after(ty, down), &below_box);
    d->cells = 0;
    if (own == nullptr && l == nullptr && right == nullptr && above == nullptr && below == nullptr) return;
    span_union u;
    for (int32_t r = 0; r < h; ++r) {
        u.x0[r] = w;
        u.x1[r] = 0;
    }
    u.top = h;
    u.bottom = 0;
    tile_box b = own_box;
    if (own != nullptr) {
        for (int32_t r = b.y0; r < b.y1; ++r) {
            tile_span s = own[r];
            if (is_empty(s)) continue;
            u.add(r, s.x0 > 0 ? s.x0 - 1 : 0, s.x1 < w ? s.x1 + 1 : w);
            if (r > 0) u.add(r - 1, s.x0, s.x1);
            if (r + 1 < h) u.add(r + 1, s.x0, s.x1);
        }
    }
    int32_t left_width = end_of_tile_column(left, p->info->space_width) - left * TILE_WIDTH;
    b = left_box;
    if (l != nullptr && b.x1 == left_width) {
        for (int32_t r = b.y0; r < b.y1; ++r) {
            if (!is_empty(l[r]) && l[r].x1 == left_width) u.add(r, 0, 1);
        }
    }
    b = right_box;
    if (right != nullptr && b.x0 == 0) {
        for (int32_t r = b.y0; r < b.y1; ++r) {
            if (!is_empty(right[r]) && right[r].x0 == 0) u.add(r, w - 1, w);
        }
    }
    int32_t up_height = end_of_tile_row(up, p->info->space_height) - begin_of_tile_row(up);
    if (above != nullptr && above_box.y1 == up_height) u.add(0, above[up_height - 1].x0, above[up_height - 1].x1);
    if (below != nullptr && below_box.y0 == 0) u.add(h - 1, below[0].x0, below[0].x1);
    d->top = h;
    d->bottom = 0;
    for (int32_t r = u.top; r < u.bottom; ++r) {
        if (u.x0[r] >= u.x1[r]) {
            d->rows[r] = tile_span{0, 0};
            continue;
        }
        d->rows[r] = tile_span{static_cast<uint8_t>(u.x0[r]), static_cast<uint8_t>(u.x1[r])};
        d->cells += u.x1[r] - u.x0[r];
        d->top = r < d->top ? r : d->top;
        d->bottom = r + 1;
    }
    if (is_busy(d->cells, w, h)) make_whole(d, w, h);
}

// The tile columns [*lo, *hi] of tile row ty that can hold a dirty tile:
// those next to a changed tile of the row or in the changed columns of
// the rows above and below; the whole row when the fresh memory says
// nothing or the columns reach a torus edge. Returns 0 when none can.
int32_t find_dirty_columns(const step_pass* p, int32_t ty, int32_t* lo, int32_t* hi) {
    const int32_t across = p->memory->tiles_across;
    const int32_t down = p->memory->tiles_down;
    *lo = 0;
    *hi = across - 1;
    if (p->fresh) return 1;
    int32_t first = across;
    int32_t last = -1;
    for (int32_t y : {wrap_before(ty, down), ty, wrap_after(ty, down)}) {
        const tile_row_changes& row = p->last_rows[y];
        if (row.count == 0) continue;
        first = row.first < first ? row.first : first;
        last = row.last > last ? row.last : last;
    }
    if (last < 0) return 0;
    if (first >= 1 && last + 1 < across) {
        *lo = first - 1;
        *hi = last + 1;
    }
    return 1;
}

// The first column in [a, b) of the row at offset row where the planes
// differ, or b; and one past the last one, or a.
int32_t find_first(const step_pass* p, ptrdiff_t row, int32_t a, int32_t b) {
    const cell_state* x = p->current + row + a;
    const cell_state* y = p->next + row + a;
    if (a < b && x[0] != y[0]) return a;  // a busy row: found at once
    if (b - a <= NARROW_SPAN_CELLS) {
        int32_t k = 0;
        while (k < b - a && x[k] == y[k]) ++k;
        return a + k;
    }
    return a + find_first_byte_difference(x, y, b - a, p->path);
}

int32_t find_last(const step_pass* p, ptrdiff_t row, int32_t a, int32_t b) {
    const cell_state* x = p->current + row + a;
    const cell_state* y = p->next + row + a;
    if (a < b && x[b - a - 1] != y[b - a - 1]) return b;
    if (b - a <= NARROW_SPAN_CELLS) {
        int32_t k = b - a;
        while (k > 0 && x[k - 1] == y[k - 1]) --k;
        return a + k;
    }
    return a + find_last_byte_difference(x, y, b - a, p->path);
}

// Whether one of three rows spread between the rows r and s (a quarter, a
// half and three quarters of the way) is quiet, as is_quiet(row) says.
template <typename quiet_test>
bool has_quiet_row(int32_t r, int32_t s, quiet_test is_quiet) {
    if (s - r < 2) return false;
    for (int32_t k : {r + (s - r) / 4, r + (s - r) / 2, r + 3 * (s - r) / 4}) {
        if (k > r && k < s && is_quiet(k)) return true;
    }
    return false;
}

// Records the cells of the dirty tile d, whose top left cell is (x, y),
// that changed: the span of each dirty row into spans (h rows) and their
// box, returned. A busy tile's first and last changed rows are found from
// the top and from the bottom and the rows between are taken whole, which
// costs a little more computing next time and saves reading the tile,
// unless a row between them proves quiet: then every row is looked at.
tile_box find_changed_spans(const step_pass* p, int32_t x, int32_t y, int32_t h, const dirty_tile* d,
                            tile_span* spans) {
    const int32_t width = p->info->space_width;
    auto row_at = [&](int32_t r) { return static_cast<ptrdiff_t>(y + r) * width + x; };
    int32_t x0 = TILE_WIDTH, x1 = 0, top = h, bottom = -1;
    auto note = [&](int32_t r, int32_t a, int32_t b) {
        spans[r] = tile_span{static_cast<uint8_t>(a), static_cast<uint8_t>(b)};
        x0 = a < x0 ? a : x0;
        x1 = b > x1 ? b : x1;
        top = r < top ? r : top;
        bottom = r > bottom ? r : bottom;
    };
    if (d->whole) {
        const int32_t w = d->rows[0].x1;
        int32_t r = 0;
        while (r < h && find_first(p, row_at(r), 0, w) == w) ++r;
        if (r == h) return tile_box{0, 0, 0, 0};
        int32_t s = h - 1;
        while (s > r && find_first(p, row_at(s), 0, w) == w) --s;
        // A busy field changes in every row. Where one of three rows
        // between the first and the last did not change (settled debris
        // around a few blinkers), the rows are looked at one by one, so
        // that the tile is not computed whole again for ever.
        if (!has_quiet_row(r, s, [&](int32_t k) { return find_first(p, row_at(k), 0, w) == w; })) {
            for (int32_t k = r; k <= s; ++k) spans[k] = tile_span{0, static_cast<uint8_t>(w)};
            return tile_box{0, static_cast<uint8_t>(w), static_cast<uint8_t>(r), static_cast<uint8_t>(s + 1)};
        }
    }
    // Rows outside [top, bottom) are outside the box, where nothing reads them.
    for (int32_t r = d->top; r < d->bottom; ++r) spans[r] = tile_span{0, 0};
    {
        for (int32_t r = d->top; r < d->bottom; ++r) {
            tile_span span = d->whole ? d->rows[0] : d->rows[r];
            if (is_empty(span)) continue;
            int32_t first = find_first(p, row_at(r), span.x0, span.x1);
            if (first < span.x1) note(r, first, find_last(p, row_at(r), first, span.x1));
        }
        if (bottom < 0) return tile_box{0, 0, 0, 0};
    }
    return tile_box{static_cast<uint8_t>(x0), static_cast<uint8_t>(x1), static_cast<uint8_t>(top),
                    static_cast<uint8_t>(bottom + 1)};
}

// Computes the rows [y0, y1) and cells [x0, x1) of them in the next plane.
void compute_span(const step_pass* p, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    byte_band band{p->current, p->next, p->info->space_width, p->info->space_height, y0, y1,
                   p->memory->rule_bytes};
    compute_byte_span(&band, x0, x1, x1 - x0 > NARROW_SPAN_CELLS ? p->path : STEP_PATH_PORTABLE);
}

// Computes the dirty cells of the count tiles from tile column first of
// tile row ty: busy tiles next to each other as one span over the whole
// tile row, the others row by row, rows with the same span together.
void compute_dirty_tiles(const step_pass* p, int32_t ty, int32_t first, int32_t count, const dirty_tile* dirty) {
    const int32_t y = begin_of_tile_row(ty);
    const int32_t h = end_of_tile_row(ty, p->info->space_height) - y;
    for (int32_t i = 0; i < count; ++i) {
        const dirty_tile& d = dirty[i];
        if (d.cells == 0) continue;
        const int32_t x = (first + i) * TILE_WIDTH;
        if (d.whole) {
            int32_t j = i;
            while (j + 1 < count && dirty[j + 1].whole) ++j;
            compute_span(p, x, end_of_tile_column(first + j, p->info->space_width), y, y + h);
            i = j;
            continue;
        }
        for (int32_t r = d.top; r < d.bottom; ++r) {
            tile_span span = d.rows[r];
            if (is_empty(span)) continue;
            int32_t end = r + 1;
            while (end < d.bottom && d.rows[end].x0 == span.x0 && d.rows[end].x1 == span.x1) ++end;
            compute_span(p, x + span.x0, x + span.x1, y + r, y + end);
            r = end - 1;
        }
    }
}

}  // namespace

void copy_rule_bytes(step_memory* memory, const int32_t* rule_table) {
    for (int i = 0; i < NUM_SITUATIONS; ++i) memory->rule_bytes[i] = static_cast<uint8_t>(rule_table[i]);
    for (int i = NUM_SITUATIONS; i < COMPACT_TABLE_SIZE; ++i) memory->rule_bytes[i] = 0;
}

void begin_step_pass(const cell_space* info, cell_state* cells, const int32_t* rule_table,
                     step_memory* memory, step_path path, step_pass* pass) {
    if (memory->tiles_across != count_tiles(info->space_width, TILE_WIDTH) ||
        memory->tiles_down != count_tiles(info->space_height, TILE_HEIGHT)) {
        // Only a caller that mixes up two runs gets here, a fault of the
        // program and no input's: its flags would lie outside the storage.
        __builtin_trap();
    }
    if (!can_run_step_path(path)) path = STEP_PATH_PORTABLE;
    if (memory->fresh) copy_rule_bytes(memory, rule_table);
    int32_t last = memory->parity;
    *pass = step_pass{info,
                      cells + info->current_plane,
                      cells + info->next_plane,
                      memory,
                      path,
                      memory->fresh,
                      memory->boxes[last],
                      memory->spans[last],
                      memory->row_changes[last],
                      memory->boxes[last ^ 1],
                      memory->spans[last ^ 1],
                      memory->row_changes[last ^ 1]};
}

int32_t compute_tile_row(const step_pass* p, int32_t ty) {
    int32_t lo, hi;
    if (!find_dirty_columns(p, ty, &lo, &hi)) {
        p->rows[ty] = tile_row_changes{0, 0, 0};  // its changed flags are 0 already: nothing changed there last time either
        return 0;
    }
    const size_t row = static_cast<size_t>(ty) * p->memory->tiles_across;
    const int32_t h = tile_height(p, ty);
    tile_row_changes changes{0, hi, lo};
    for (int32_t first = lo; first <= hi; first += SEGMENT_TILES) {
        int32_t count = hi + 1 - first < SEGMENT_TILES ? hi + 1 - first : SEGMENT_TILES;
        dirty_tile dirty[SEGMENT_TILES];
        for (int32_t i = 0; i < count; ++i) find_dirty_tile(p, first + i, ty, tile_width(p, first + i), h, &dirty[i]);
        compute_dirty_tiles(p, ty, first, count, dirty);
        for (int32_t i = 0; i < count; ++i) {
            int32_t tx = first + i;
            tile_box box = dirty[i].cells == 0
                               ? tile_box{0, 0, 0, 0}
                               : find_changed_spans(p, tx * TILE_WIDTH, begin_of_tile_row(ty), h, &dirty[i],
                                                    p->spans + (row + tx) * TILE_HEIGHT);
            p->boxes[row + tx] = box;
            p->memory->changed[row + tx] = !is_empty(box);
            if (is_empty(box)) continue;
            changes.count += 1;
            changes.first = tx < changes.first ? tx : changes.first;
            changes.last = tx > changes.last ? tx : changes.last;
        }
    }
    p->rows[ty] = changes;
    return changes.count;
}

void end_step_pass(const step_pass* pass, int64_t changed_tiles) {
    pass->memory->parity ^= 1;
    pass->memory->fresh = 0;
    pass->memory->changed_tiles = changed_tiles;
}

void compute_generation_on_path(const cell_space* info, cell_state* cells, const int32_t* rule_table,
                                step_memory* memory, step_path path) {
    step_pass pass;
    begin_step_pass(info, cells, rule_table, memory, path, &pass);
    int64_t changed_tiles = 0;
    const int32_t down = memory->tiles_down;
    const tile_row_changes* last = pass.last_rows;
    for (int32_t ty = 0; ty < down; ++ty) {
        // Rows far from any change are passed over here, at the cost of
        // three counts read in turn; compute_tile_row does the rest.
        if (!pass.fresh && last[ty].count == 0 && last[wrap_after(ty, down)].count == 0 &&
            last[wrap_before(ty, down)].count == 0) {
            pass.rows[ty].count = 0;
            continue;
        }
        changed_tiles += compute_tile_row(&pass, ty);
    }
    end_step_pass(&pass, changed_tiles);
}

void compute_generation(const cell_space* info, cell_state* cells, const int32_t* rule_table,
                        step_memory* memory) {
    compute_generation_on_path(info, cells, rule_table, memory, choose_step_path());
}

void exchange_planes(cell_space* info) {
    int32_t previous = info->current_plane;
    info->current_plane = info->next_plane;
    info->next_plane = previous;
}

void step_generation(cell_space* info, cell_state* cells, const int32_t* rule_table, step_memory* memory) {
    compute_generation(info, cells, rule_table, memory);
    exchange_planes(info);
}

void step_cell_space(cell_space* space) {
    compute_generation_on_team(space, space->cells, space->rule_table, &space->memory, space->team);
    exchange_planes(space);
}
