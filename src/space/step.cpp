// The transition step: compute every cell that can change, record where
// cells changed, exchange the planes. Drawing the changed cells is the
// display's business (display/step_drawing.cpp), between the two.
//
// The space is cut into tiles (step_tiles.h), and for each tile the step
// keeps the box of the cells that changed in it (step_memory.h). A cell
// can change only when a cell of its neighbourhood (itself and its four
// neighbours) changed in the last step: otherwise it sees the situation of
// the generation before, and so keeps its state, and the plane at
// next_plane already holds exactly that state (it is the generation
// before, equal to the current one at that cell). So the cells computed in
// a tile are those of its dirty box: its own box grown by one cell on
// every side, and the edge cells beside a neighbour tile's box that
// touches the shared edge. A tile row whose own row and both neighbour
// rows changed nowhere is passed over at the cost of three counts, so a
// quiet space costs next to nothing and a busy one is computed in long
// spans. The first step after the step memory was set up or forgotten
// computes every cell.
//
// Every tile row is one piece of work (step_pass.h), which lets the step
// team share a generation among threads; start reading at
// compute_generation_on_path.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "system/console.h"
#include "space/cell_space.h"
#include "space/step_pass.h"
#include "space/step_rows.h"
#include "space/step_tiles.h"
#include "space/torus.h"

namespace {

// The tiles of a tile row handled as one piece: their dirty boxes are
// kept on the stack between computing and looking for changes.
constexpr int32_t SEGMENT_TILES = 64;

// Only spans at least this wide are written past the caches: the few
// cells of a narrow span are read back at once to find what changed.
constexpr int32_t STREAMING_SPAN_CELLS = 1024;

// Copies the completed table into the memory, one byte an entry, and
// clears the padding behind it that the vector loop may read.
void copy_rule_bytes(step_memory* memory, const int32_t* rule_table) {
    for (int i = 0; i < NUM_SITUATIONS; ++i) memory->rule_bytes[i] = static_cast<uint8_t>(rule_table[i]);
    for (int i = NUM_SITUATIONS; i < COMPACT_TABLE_SIZE; ++i) memory->rule_bytes[i] = 0;
}

bool is_empty(tile_box box) {
    return box.x0 >= box.x1;
}

int32_t tile_width(const step_pass* p, int32_t tx) {
    return end_of_tile_column(tx, p->info->space_width) - tx * TILE_WIDTH;
}

int32_t tile_height(const step_pass* p, int32_t ty) {
    return end_of_tile_row(ty, p->info->space_height) - begin_of_tile_row(ty);
}

// A box of at least three quarters of a tile's cells: a busy one. Its tile is
// computed whole, so that busy tiles next to each other make long spans,
// and only its first changed row is looked for.
bool is_large(tile_box box) {
    return (box.x1 - box.x0) * (box.y1 - box.y0) * 4 >= 3 * TILE_WIDTH * TILE_HEIGHT;
}

// A box under construction, as the union of rectangles.
struct box_union {
    int32_t x0, x1, y0, y1;

    void add(int32_t a0, int32_t a1, int32_t b0, int32_t b1) {
        x0 = a0 < x0 ? a0 : x0;
        x1 = a1 > x1 ? a1 : x1;
        y0 = b0 < y0 ? b0 : y0;
        y1 = b1 > y1 ? b1 : y1;
    }

    tile_box get() const {
        if (x0 >= x1) return tile_box{0, 0, 0, 0};
        return tile_box{static_cast<uint8_t>(x0), static_cast<uint8_t>(x1), static_cast<uint8_t>(y0),
                        static_cast<uint8_t>(y1)};
    }
};

// The box of tile (tx, ty), w x h cells, that this step must compute: the
// cells with a neighbour, or themselves, in a box of the last step. The
// tile's own box grows by one cell each way; a box of the tile on the left
// that reaches its right edge adds the same rows of column 0, and so on for
// the other three sides (on the torus; with one tile across, the tile is
// its own left and right neighbour, and it all still holds).
tile_box find_dirty_box(const step_pass* p, int32_t tx, int32_t ty, int32_t w, int32_t h) {
    if (p->fresh) return tile_box{0, static_cast<uint8_t>(w), 0, static_cast<uint8_t>(h)};
    const int32_t across = p->memory->tiles_across;
    const int32_t down = p->memory->tiles_down;
    // The box of tile (x, y) of the last step; tiles outside the changed
    // columns of their row hold stale boxes and are empty.
    auto last_box = [&](int32_t x, int32_t y) {
        const tile_row_changes& row = p->last_rows[y];
        if (row.count == 0 || x < row.first || x > row.last) return tile_box{0, 0, 0, 0};
        return p->last_boxes[static_cast<size_t>(y) * across + x];
    };
    box_union u{w, 0, h, 0};
    tile_box own = last_box(tx, ty);
    if (!is_empty(own)) {
        u.add(own.x0 > 0 ? own.x0 - 1 : 0, own.x1 < w ? own.x1 + 1 : w, own.y0 > 0 ? own.y0 - 1 : 0,
              own.y1 < h ? own.y1 + 1 : h);
    }
    int32_t left = wrap_before(tx, across);
    tile_box l = last_box(left, ty);
    if (!is_empty(l) && l.x1 == tile_width(p, left)) u.add(0, 1, l.y0, l.y1);
    tile_box r = last_box(wrap_after(tx, across), ty);
    if (!is_empty(r) && r.x0 == 0) u.add(w - 1, w, r.y0, r.y1);
    int32_t up = wrap_before(ty, down);
    tile_box a = last_box(tx, up);
    if (!is_empty(a) && a.y1 == tile_height(p, up)) u.add(a.x0, a.x1, 0, 1);
    tile_box b = last_box(tx, wrap_after(ty, down));
    if (!is_empty(b) && b.y0 == 0) u.add(b.x0, b.x1, h - 1, h);
    return u.get();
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
    const int32_t* x = p->current + row + a;
    const int32_t* y = p->next + row + a;
    return a + (p->path == STEP_PATH_AVX2 ? find_first_difference_avx2(x, y, b - a)
                                          : find_first_difference_portable(x, y, b - a));
}

int32_t find_last(const step_pass* p, ptrdiff_t row, int32_t a, int32_t b) {
    const int32_t* x = p->current + row + a;
    const int32_t* y = p->next + row + a;
    return a + (p->path == STEP_PATH_AVX2 ? find_last_difference_avx2(x, y, b - a)
                                          : find_last_difference_portable(x, y, b - a));
}

// The box of the cells of the dirty box d of the tile whose top left cell
// is (x, y) that changed: the first and the last changed rows are found
// from the top and from the bottom, and the rows between are read only
// outside the columns found so far, so that a busy tile costs a few reads.
tile_box find_changed_box(const step_pass* p, int32_t x, int32_t y, tile_box d) {
    const int32_t width = p->info->space_width;
    auto row_at = [&](int32_t r) { return static_cast<ptrdiff_t>(y + r) * width + x; };
    int32_t top = d.y0;
    int32_t x0 = d.x1;
    for (; top < d.y1; ++top) {
        x0 = find_first(p, row_at(top), d.x0, d.x1);
        if (x0 < d.x1) break;
    }
    if (top == d.y1) return tile_box{0, 0, 0, 0};
    // A large box is busy: only its first and last changed rows are looked
    // for, and it keeps all its columns, which costs a little more
    // computing next time and saves reading it whole.
    const bool whole_rows = is_large(d);
    if (whole_rows) x0 = d.x0;
    int32_t x1 = whole_rows ? d.x1 : find_last(p, row_at(top), x0, d.x1);
    int32_t bottom = top;
    for (int32_t r = d.y1 - 1; r > top; --r) {
        int32_t first = find_first(p, row_at(r), d.x0, d.x1);
        if (first == d.x1) continue;
        bottom = r;
        x0 = first < x0 ? first : x0;
        int32_t last = find_last(p, row_at(r), first, d.x1);
        x1 = last > x1 ? last : x1;
        break;
    }
    for (int32_t r = top + 1; !whole_rows && r < bottom; ++r) {
        if (x0 > d.x0) x0 = find_first(p, row_at(r), d.x0, x0);
        if (x1 < d.x1) x1 = find_last(p, row_at(r), x1, d.x1);
    }
    return tile_box{static_cast<uint8_t>(x0), static_cast<uint8_t>(x1), static_cast<uint8_t>(top),
                    static_cast<uint8_t>(bottom + 1)};
}

// Computes the rows [y0, y1) and cells [x0, x1) of them in the next plane.
void compute_span(const step_pass* p, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    int32_t streaming = p->streaming && x1 - x0 >= STREAMING_SPAN_CELLS;
    step_band band{p->current, p->next, p->info->space_width, p->info->space_height, y0, y1,
                   streaming, p->memory->rule_bytes};
    if (p->path == STEP_PATH_AVX2) {
        compute_band_span_avx2(&band, x0, x1);
    } else {
        compute_band_span_portable(&band, x0, x1);
    }
}

// Computes the dirty boxes of the count tiles from tile column first of
// tile row ty: neighbouring boxes that meet at the tile edge make one
// span over the rows of both (the few cells computed beyond the boxes get
// the states they have; one long span costs much less than several
// short ones).
void compute_dirty_boxes(const step_pass* p, int32_t ty, int32_t first, int32_t count, const tile_box* dirty) {
    const int32_t y = begin_of_tile_row(ty);
    for (int32_t i = 0; i < count; ++i) {
        tile_box d = dirty[i];
        if (is_empty(d)) continue;
        int32_t x0 = (first + i) * TILE_WIDTH + d.x0;
        int32_t x1 = (first + i) * TILE_WIDTH + d.x1;
        int32_t y0 = d.y0;
        int32_t y1 = d.y1;
        while (i + 1 < count && x1 == end_of_tile_column(first + i, p->info->space_width) &&
               !is_empty(dirty[i + 1]) && dirty[i + 1].x0 == 0) {
            ++i;
            x1 = (first + i) * TILE_WIDTH + dirty[i].x1;
            y0 = dirty[i].y0 < y0 ? dirty[i].y0 : y0;
            y1 = dirty[i].y1 > y1 ? dirty[i].y1 : y1;
        }
        compute_span(p, x0, x1, y + y0, y + y1);
    }
}

}  // namespace

void begin_step_pass(const space_info* info, int32_t* cells, const int32_t* rule_table,
                     step_memory* memory, step_path path, step_pass* pass) {
    if (memory->tiles_across != count_tiles(info->space_width, TILE_WIDTH) ||
        memory->tiles_down != count_tiles(info->space_height, TILE_HEIGHT)) {
        // Only a caller that mixes up two runs gets here; its flags would
        // lie outside the storage.
        end_with_message("The step memory was set up for another space.\n");
    }
    if (path == STEP_PATH_AVX2 && !has_avx2()) path = STEP_PATH_PORTABLE;
    if (memory->fresh) copy_rule_bytes(memory, rule_table);
    int32_t last = memory->parity;
    *pass = step_pass{info,
                      cells + info->current_plane,
                      cells + info->next_plane,
                      memory,
                      path,
                      static_cast<int64_t>(info->space_width) * info->space_height >= memory->streaming_cells,
                      memory->fresh,
                      memory->boxes[last],
                      memory->row_changes[last],
                      memory->boxes[last ^ 1],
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
        tile_box dirty[SEGMENT_TILES];
        for (int32_t i = 0; i < count; ++i) {
            int32_t w = tile_width(p, first + i);
            dirty[i] = find_dirty_box(p, first + i, ty, w, h);
            if (is_large(dirty[i])) dirty[i] = tile_box{0, static_cast<uint8_t>(w), 0, static_cast<uint8_t>(h)};
        }
        compute_dirty_boxes(p, ty, first, count, dirty);
        if (p->streaming) finish_streaming();
        for (int32_t i = 0; i < count; ++i) {
            int32_t tx = first + i;
            tile_box box = is_empty(dirty[i]) ? tile_box{0, 0, 0, 0}
                                              : find_changed_box(p, tx * TILE_WIDTH, begin_of_tile_row(ty), dirty[i]);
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

void compute_generation_on_path(const space_info* info, int32_t* cells, const int32_t* rule_table,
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

step_path choose_step_path() {
    return has_avx2() ? STEP_PATH_AVX2 : STEP_PATH_PORTABLE;
}

void compute_generation(const space_info* info, int32_t* cells, const int32_t* rule_table,
                        step_memory* memory) {
    compute_generation_on_path(info, cells, rule_table, memory, choose_step_path());
}

void exchange_planes(space_info* info) {
    int32_t previous = info->current_plane;
    info->current_plane = info->next_plane;
    info->next_plane = previous;
}

void step_generation(space_info* info, int32_t* cells, const int32_t* rule_table, step_memory* memory) {
    compute_generation(info, cells, rule_table, memory);
    exchange_planes(info);
}
