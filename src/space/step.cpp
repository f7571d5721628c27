// The transition step: compute every cell that can change, record where
// cells changed, exchange the planes. Drawing the changed cells is the
// display's business (display/step_drawing.cpp), between the two.
//
// A cell can change only when a cell of its neighbourhood (itself and its
// four neighbours) changed in the last step: otherwise it sees the
// situation of the generation before, and so keeps its state, and the
// plane at next_plane already holds exactly that state (it is the
// generation before, equal to the current one at that cell). So the step
// keeps, for each tile (step_tiles.h), the cells that changed in each of
// its rows, a bit a cell (step_memory.h), and computes only those and
// their four neighbours, across tile edges and the torus's edges; the few
// dirty cells of a row are computed one by one, their changes found as
// they are. A tile row with no change in it or beside it is passed over at
// the cost of three counts, and so is every tile column away from the
// changed ones, so the cost follows the changed cells rather than the
// space or the tiles. A busy tile is computed whole, and busy tiles side
// by side as one long span. A tile that repeats itself every few
// generations, with the cells beside it, is not computed at all but
// replayed from the lists of its last changes (step_replay.h). The first
// step after the step memory was set up or forgotten computes every cell.
//
// Every tile row is one piece of work (step_pass.h), which lets the step
// team share a generation among threads; start reading at
// compute_generation_on_path. The work of a tile row is built twice, for
// every x86-64 and for those with the bit instructions of the last dozen
// years (compute_tile_row_with_bit_instructions), so its busy helpers are
// inlined by force, into each build as into one.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "space/byte_rows.h"
#include "space/cell_space.h"
#include "space/step_pass.h"
#include "space/step_replay.h"
#include "space/step_team.h"
#include "space/step_tiles.h"
#include "space/tile_spread.h"
#include "space/torus.h"

namespace {

// The tiles of a tile row handled as one piece: their dirty boxes are
// kept on the stack between computing and looking for changes. Wide
// enough for a row of 8192 cells, so that the busy tiles of a dense field
// make one span a tile row, each of its rows one call of a row loop and
// one stream of the memory.
constexpr int32_t SEGMENT_TILES = 128;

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

// The bits set in m. The program is built for every x86-64, whose first
// ones have no instruction for it, and the library's call costs more than
// this.
int32_t count_bits(uint64_t m) {
    m = m - (m >> 1 & 0x5555555555555555u);
    m = (m & 0x3333333333333333u) + (m >> 2 & 0x3333333333333333u);
    m = (m + (m >> 4)) & 0x0f0f0f0f0f0f0f0fu;
    return static_cast<int32_t>((m * 0x0101010101010101u) >> 56);
}

// The dirty cells of one tile, a mask a row (bit x: column x of the
// tile), and a bound of their count (0 when there are none).
struct dirty_tile {
    uint64_t rows[TILE_HEIGHT];
    uint32_t dirty_rows;  // bit r: rows[r] is not 0 (where the rows mean something)
    int32_t cells;  // at least the dirty cells; exact when busy
    int32_t whole;  // 1: busy, computed whole (see is_busy); rows then mean nothing
    int32_t width;  // the tile's cells across
};

// A tile (w x h cells) with at least three quarters of its cells dirty is busy: it is
// computed whole, so that busy tiles next to each other make long spans,
// and only its first and last changed rows are looked for.
bool is_busy(int32_t cells, int32_t w, int32_t h) {
    return cells * 4 >= 3 * w * h;
}

// Makes d the whole tile of w x h cells.
void make_whole(dirty_tile* d, int32_t w, int32_t h) {
    d->cells = w * h;
    d->whole = 1;
}

// The last step's record of one tile: its box, and its spans and masks,
// TILE_HEIGHT rows each (valid inside the box).
struct last_tile {
    tile_box box;
    const tile_span* spans;
    const uint64_t* masks;
};

// The last step's record of tile (x, y) in *last; 0 when it did not
// change (tiles outside the changed columns of their row hold stale
// boxes).
[[gnu::always_inline]] inline int32_t find_last_tile(const step_pass* p, int32_t x, int32_t y, last_tile* last) {
    const tile_row_changes& row = p->last_rows[y];
    if (row.count == 0 || x < row.first || x > row.last) return 0;
    size_t tile = static_cast<size_t>(y) * p->memory->tiles_across + x;
    last->box = p->last_boxes[tile];
    if (is_empty(last->box)) return 0;
    last->spans = p->last_spans + tile * TILE_HEIGHT;
    last->masks = p->last_masks + tile * TILE_HEIGHT;
    return 1;
}

// Whether a tile of w x h cells whose last changes were own is busy
// again by those alone: the common case of a busy field, taken without
// looking at its neighbours. A record taken whole (taken_whole) is busy
// without its spans read.
[[gnu::always_inline]] inline bool stays_busy(const last_tile& own, int32_t taken_whole, int32_t w, int32_t h) {
    if (taken_whole) return true;
    const tile_box& b = own.box;
    if (!is_busy((b.x1 - b.x0) * (b.y1 - b.y0), w, h)) return false;
    int32_t cells = 0;
    for (int32_t r = b.y0; r < b.y1; ++r) cells += own.spans[r].x1 - own.spans[r].x0;
    return is_busy(cells, w, h);
}

// The cells of tile (tx, ty), w x h cells, that this step must compute:
// those with a neighbour, or themselves, changed in the last step. A
// changed cell of the tile's own rows makes itself and the cells left,
// right, above and below it dirty; a changed cell in the right column of
// the tile on the left makes column 0 of the same row dirty, and so on for
// the other three sides (on the torus; with one tile across or down, the
// tile is its own neighbour, and it all still holds).
[[gnu::always_inline]] inline void find_dirty_tile(const step_pass* p, int32_t tx, int32_t ty, int32_t w, int32_t h,
                                                   dirty_tile* d) {
    d->whole = 0;
    d->dirty_rows = 0;
    d->cells = 0;
    d->width = w;
    if (p->fresh) {
        make_whole(d, w, h);
        return;
    }
    const int32_t across = p->memory->tiles_across;
    const int32_t down = p->memory->tiles_down;
    last_tile own{}, left{}, right{}, above{}, below{};
    const int32_t has_own = find_last_tile(p, tx, ty, &own);
    if (has_own && stays_busy(own, p->last_taken_whole[static_cast<size_t>(ty) * across + tx], w, h)) {
        make_whole(d, w, h);
        return;
    }
    const int32_t lx = wrap_before(tx, across);
    const int32_t up = wrap_before(ty, down);
    const int32_t has_left = find_last_tile(p, lx, ty, &left);
    const int32_t has_right = find_last_tile(p, wrap_after(tx, across), ty, &right);
    const int32_t has_above = find_last_tile(p, tx, up, &above);
    const int32_t has_below = find_last_tile(p, tx, wrap_after(ty, down), &below);
    if (!has_own && !has_left && !has_right && !has_above && !has_below) return;
    const int32_t up_height = end_of_tile_row(up, p->info->space_height) - begin_of_tile_row(up);
    const int32_t left_width = end_of_tile_column(lx, p->info->space_width) - lx * TILE_WIDTH;
    // Every row's mask of a changed tile holds its changes (step_memory.h);
    // the left and right tiles matter only where they changed at the edge
    // they share with this one.
    const tile_surroundings around{has_own ? own.masks : nullptr,
                                   has_left && left.box.x1 == left_width ? left.masks : nullptr,
                                   has_right && right.box.x0 == 0 ? right.masks : nullptr,
                                   has_above ? above.masks[up_height - 1] : 0,
                                   has_below ? below.masks[0] : 0,
                                   left_width - 1,
                                   w,
                                   h};
    const uint32_t dirty_rows = spread_tile_changes(&around, d->rows, p->path);
    // Whole rows for the rows with a dirty cell bound the count, and
    // mostly show the tile is not busy without it.
    d->dirty_rows = dirty_rows;
    d->cells = count_bits(dirty_rows) * w;
    if (!is_busy(d->cells, w, h)) return;
    d->cells = 0;
    for (int32_t r = 0; r < h; ++r) d->cells += count_bits(d->rows[r]);
    if (is_busy(d->cells, w, h)) make_whole(d, w, h);
}

// The tile columns [*lo, *hi] of tile row ty that can hold a dirty tile:
// those next to a changed tile of the row or in the changed columns of
// the rows above and below; the whole row when the fresh memory says
// nothing or the columns reach a torus edge. Returns 0 when none can.
[[gnu::always_inline]] inline int32_t find_dirty_columns(const step_pass* p, int32_t ty, int32_t* lo, int32_t* hi) {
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
// differ, or b.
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

// The cells of the columns [a, b) of a row of a tile, at offset row,
// where the planes differ: bit x for column x of the tile. Eight cells at
// a time: a byte of their difference that is not 0 sets its top bit, and
// a multiplication gathers the eight top bits into one byte.
uint64_t find_changed_cells(const step_pass* p, ptrdiff_t row, int32_t a, int32_t b) {
    const cell_state* x = p->current + row;
    const cell_state* y = p->next + row;
    constexpr uint64_t LOW_SEVEN = 0x7f7f7f7f7f7f7f7fu;
    uint64_t mask = 0;
    int32_t k = a;
    for (; k + 8 <= b; k += 8) {
        uint64_t u, v;
        std::memcpy(&u, x + k, sizeof u);
        std::memcpy(&v, y + k, sizeof v);
        const uint64_t t = u ^ v;
        const uint64_t top = (t | ((t & LOW_SEVEN) + LOW_SEVEN)) & ~LOW_SEVEN;
        mask |= ((top >> 7) * 0x0102040810204080u >> 56) << k;
    }
    for (; k < b; ++k) mask |= static_cast<uint64_t>(x[k] != y[k]) << k;
    return mask;
}

// Computes the rows [y0, y1) and cells [x0, x1) of them in the next plane.
void compute_span(const step_pass* p, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    byte_band band{p->current, p->next, p->info->space_width, p->info->space_height, y0, y1,
                   p->memory->rule_bytes};
    compute_byte_span(&band, x0, x1, x1 - x0 > NARROW_SPAN_CELLS ? p->path : STEP_PATH_PORTABLE);
}

// The rows of one row of a tile, each from the tile's first column on, so
// that a cell's column in the tile addresses it: the row, the rows above
// and below it on the torus, and the row of the next plane.
struct tile_row_cells {
    const cell_state* row;
    const cell_state* above;
    const cell_state* below;
    cell_state* out;
};

// Computes the dirty cells of one row of a tile, the bits of dirty (bit x:
// column x of the tile), none of them in the first or last column of the
// space, into the next plane, the same states as the row loops write, and
// returns the mask of those that changed. For a few scattered cells,
// computing and comparing in one pass costs less than a call of a row loop
// and a second pass that reads the cells back to find the changes; the
// state compared is still in a register.
[[gnu::always_inline]] inline uint64_t compute_dirty_cells(const tile_row_cells& cells, const uint8_t* table,
                                                           uint64_t dirty) {
    uint64_t changed = 0;
    for (; dirty != 0; dirty &= dirty - 1) {
        const uint64_t c = static_cast<uint64_t>(__builtin_ctzll(dirty));
        const cell_state state = cells.row[c];
        const cell_state next = static_cast<cell_state>(
            table[situation_index(state, cells.above[c], cells.row[c + 1], cells.below[c], cells.row[c - 1]) &
                  COMPACT_INDEX_MASK]);
        cells.out[c] = next;
        changed |= static_cast<uint64_t>(next != state) << c;
    }
    return changed;
}

// The same for the cells of a tile in the first or last column of the
// space, from column x on, which take their neighbours across the torus's
// edge.
uint64_t compute_edge_cells(const step_pass* p, const tile_row_cells& cells, int32_t x, uint64_t dirty) {
    const int32_t width = p->info->space_width;
    uint64_t changed = 0;
    for (; dirty != 0; dirty &= dirty - 1) {
        const int32_t c = __builtin_ctzll(dirty);
        cells.out[c] = compute_byte_edge_cell(cells.above - x, cells.row - x, cells.below - x, width,
                                              p->memory->rule_bytes, x + c);
        changed |= static_cast<uint64_t>(cells.out[c] != cells.row[c]) << c;
    }
    return changed;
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

// The record of one tile under construction: the span and mask of each
// changed row, and their box. taken_whole says whether the spans and
// masks hold every row whole (step_memory.h): read before the record is
// made, so that a record already whole is not written again, and set to
// what the record leaves.
struct tile_changes {
    tile_span* spans;
    uint64_t* masks;
    uint8_t* taken_whole;
    uint64_t columns = 0;  // the masks of the changed rows together
    uint32_t rows = 0;     // bit r: row r changed

    // Row r did not change.
    void clear(int32_t r) {
        spans[r] = tile_span{0, 0};
        masks[r] = 0;
    }

    // Row r changed in the cells of mask, columns [a, b) the outer ones.
    void note(int32_t r, int32_t a, int32_t b, uint64_t mask) {
        spans[r] = tile_span{static_cast<uint8_t>(a), static_cast<uint8_t>(b)};
        masks[r] = mask;
        columns |= mask;
        rows |= uint32_t{1} << r;
    }

    tile_box box() const {
        if (rows == 0) return tile_box{0, 0, 0, 0};
        return tile_box{static_cast<uint8_t>(__builtin_ctzll(columns)),
                        static_cast<uint8_t>(64 - __builtin_clzll(columns)), static_cast<uint8_t>(__builtin_ctz(rows)),
                        static_cast<uint8_t>(32 - __builtin_clz(rows))};
    }
};

// Records the rows [r, s) of a tile w cells wide as changed in every
// cell, the record of a busy tile's rows taken whole; the caller says
// what taken_whole becomes. Written as words: built from a span in
// memory, the compiler makes the vector of spans through the stack, and
// every tile of a dense field waited for the load.
void take_rows_whole(tile_changes* c, int32_t r, int32_t s, int32_t w) {
    static_assert(sizeof(tile_span) == 2, "a span is two bytes");
    // x0 = 0 and x1 = w in the order of their bytes, made in a register.
    const uint16_t span = std::endian::native == std::endian::little ? static_cast<uint16_t>(w << 8)
                                                                     : static_cast<uint16_t>(w);
    const uint64_t all = mask_of_columns(0, w);
    for (int32_t k = r; k < s; ++k) {
        std::memcpy(c->spans + k, &span, sizeof span);
        c->masks[k] = all;
    }
}

// Whether each of the rows that find_whole_tile_changes looks at first
// (the first and last of the tile, h rows of w cells at offset tile, and
// the three between that has_quiet_row tests) changed in its first eight
// cells: the common case of a busy tile of a dense field, which then is
// taken whole. The ten words are all loaded before any test, so that
// their loads, of rows that have left the nearest cache, overlap.
bool changes_in_sampled_rows(const step_pass* p, ptrdiff_t tile, int32_t width, int32_t w, int32_t h) {
    if (w < 8 || h < 3) return false;
    const int32_t s = h - 1;
    bool all = true;
    for (int32_t k : {0, s / 4, s / 2, 3 * s / 4, s}) {
        uint64_t u, v;
        std::memcpy(&u, p->current + tile + static_cast<ptrdiff_t>(k) * width, sizeof u);
        std::memcpy(&v, p->next + tile + static_cast<ptrdiff_t>(k) * width, sizeof v);
        all &= u != v;
    }
    return all;
}

// Records the cells of the busy tile d, computed whole, whose top left
// cell is (x, y), that changed, and returns their box. Its first and last
// changed rows are found from the top and from the bottom and the rows
// between are taken whole, which costs a little more computing next time
// and saves reading the tile, unless a row between them proves quiet:
// then every row is looked at. When the rows it would look at first all
// changed at their start (changes_in_sampled_rows), the tile is taken
// whole at once, the same record as those tests give.
tile_box find_whole_tile_changes(const step_pass* p, int32_t x, int32_t y, int32_t h, const dirty_tile* d,
                                 tile_changes* c) {
    const int32_t width = p->info->space_width;
    auto row_at = [&](int32_t r) { return static_cast<ptrdiff_t>(y + r) * width + x; };
    const int32_t w = d->width;
    if (changes_in_sampled_rows(p, row_at(0), width, w, h)) {
        // Two generations ago the record of this parity was most likely
        // taken whole too, and is then left as it is.
        if (!*c->taken_whole) {
            take_rows_whole(c, 0, h, w);
            *c->taken_whole = 1;
        }
        return tile_box{0, static_cast<uint8_t>(w), 0, static_cast<uint8_t>(h)};
    }
    *c->taken_whole = 0;
    int32_t r = 0;
    while (r < h && find_first(p, row_at(r), 0, w) == w) ++r;
    if (r == h) return tile_box{0, 0, 0, 0};
    int32_t s = h - 1;
    while (s > r && find_first(p, row_at(s), 0, w) == w) --s;
    // The rows outside [r, s] did not change: their masks say so, since
    // the next step reads every row's mask of a changed tile.
    for (int32_t k = 0; k < r; ++k) c->clear(k);
    for (int32_t k = s + 1; k < h; ++k) c->clear(k);
    // A busy field changes in every row. Where one of three rows
    // between the first and the last did not change (settled debris
    // around a few blinkers), the rows are looked at one by one, so
    // that the tile is not computed whole again for ever.
    if (!has_quiet_row(r, s, [&](int32_t k) { return find_first(p, row_at(k), 0, w) == w; })) {
        take_rows_whole(c, r, s + 1, w);
        return tile_box{0, static_cast<uint8_t>(w), static_cast<uint8_t>(r), static_cast<uint8_t>(s + 1)};
    }
    for (int32_t k = r; k <= s; ++k) {
        const uint64_t m = find_changed_cells(p, row_at(k), 0, w);
        if (m == 0) {
            c->clear(k);
            continue;
        }
        c->note(k, __builtin_ctzll(m), 64 - __builtin_clzll(m), m);
    }
    return c->box();
}

// Where the rows of one tile lie in the planes: its first cell in the
// current and the next plane, and the step from a cell of its row r to
// the cell above or below it on the torus, which wraps only at the
// space's first and last rows. Made once a tile.
struct tile_rows {
    const cell_state* current;
    cell_state* next;
    ptrdiff_t width;
    ptrdiff_t wrap;          // from a cell of the space's first row to the one below it in its last
    int32_t first_of_space;  // the tile's row that is the space's first, or -1
    int32_t last_of_space;   // the tile's row that is the space's last, or -1

    ptrdiff_t row(int32_t r) const { return r * width; }
    ptrdiff_t up(int32_t r) const { return r == first_of_space ? wrap : -width; }
    ptrdiff_t down(int32_t r) const { return r == last_of_space ? -wrap : width; }
};

// The rows of the tile of h rows whose top left cell is (x, y).
[[gnu::always_inline]] inline tile_rows find_tile_rows(const step_pass* p, int32_t x, int32_t y, int32_t h) {
    const ptrdiff_t width = p->info->space_width;
    const int32_t height = p->info->space_height;
    return tile_rows{p->current + y * width + x, p->next + y * width + x, width, (height - 1) * width,
                     y == 0 ? 0 : -1, y + h == height ? h - 1 : -1};
}

// Whether a row of dirty cells holds more than a narrow span's worth,
// so that a row loop pays. Such rows are rare, and the halves are tested
// before the count, which costs a dozen operations.
[[gnu::always_inline]] inline bool has_many_cells(uint64_t dirty) {
    return (dirty >> 32) != 0 && static_cast<uint32_t>(dirty) != 0 && count_bits(dirty) > NARROW_SPAN_CELLS;
}

// Computes the dirty cells of the tile d that is not busy, whose top left
// cell is (x, y), records those that changed, and returns their box. A
// row with many dirty cells goes to a row loop over the columns from its
// first to its last and is then read back to find its changes; the
// others are computed cell by cell, and their changes found as they are.
[[gnu::always_inline]] inline tile_box compute_sparse_tile(const step_pass* p, int32_t x, int32_t y, int32_t h,
                                                           const dirty_tile* d, const tile_changes* record) {
    const int32_t width = p->info->space_width;
    const uint8_t* table = p->memory->rule_bytes;
    // A copy whose address the caller never passes on, so that its
    // columns and rows stay in registers: the record's own may alias the
    // masks written here.
    tile_changes local = *record;
    tile_changes* c = &local;
    *c->taken_whole = 0;
    // The first and the last column of the space take their neighbours
    // across the torus's edge, with the tests of the wrap; the cells
    // between need none.
    uint64_t edges = 0;
    if (x == 0) edges |= 1;
    if (width - 1 - x < 64) edges |= uint64_t{1} << (width - 1 - x);
    const tile_rows tile = find_tile_rows(p, x, y, h);
    for (int32_t r = 0; r < h; ++r) c->clear(r);
    for (uint32_t rows = d->dirty_rows; rows != 0; rows &= rows - 1) {
        const int32_t r = __builtin_ctz(rows);
        const uint64_t dirty = d->rows[r];
        if (has_many_cells(dirty)) {
            const int32_t a = __builtin_ctzll(dirty);
            const int32_t b = 64 - __builtin_clzll(dirty);
            compute_span(p, x + a, x + b, y + r, y + r + 1);
            const uint64_t m = find_changed_cells(p, static_cast<ptrdiff_t>(y + r) * width + x, a, b);
            if (m != 0) c->note(r, __builtin_ctzll(m), 64 - __builtin_clzll(m), m);
            continue;
        }
        tile_row_cells cells;
        cells.row = tile.current + tile.row(r);
        cells.above = cells.row + tile.up(r);
        cells.below = cells.row + tile.down(r);
        cells.out = tile.next + tile.row(r);
        uint64_t changed = compute_dirty_cells(cells, table, dirty & ~edges);
        if ((dirty & edges) != 0) changed |= compute_edge_cells(p, cells, x, dirty & edges);
        if (changed != 0) c->note(r, __builtin_ctzll(changed), 64 - __builtin_clzll(changed), changed);
    }
    return c->box();
}

// Asks the processor for the cells that computing the dirty rows of the
// tile d, whose top left cell is (x, y), reads and writes: the rows of a
// plane too large for the nearer caches come from far, and scattered
// cells one after another would wait for each in turn. Asked for a tile
// row's worth of tiles at once, they come together. Inlined by force: the
// compiler takes a function that only asks for cells for one without
// effects, and drops its calls.
[[gnu::always_inline]] inline void prefetch_dirty_rows(const step_pass* p, int32_t x, int32_t y, int32_t h,
                                                     const dirty_tile* d) {
    const tile_rows tile = find_tile_rows(p, x, y, h);
    for (uint32_t rows = d->dirty_rows; rows != 0; rows &= rows - 1) {
        const int32_t r = __builtin_ctz(rows);
        const ptrdiff_t at = tile.row(r) + __builtin_ctzll(d->rows[r]);
        __builtin_prefetch(tile.current + at);
        __builtin_prefetch(tile.current + at + tile.up(r));
        __builtin_prefetch(tile.current + at + tile.down(r));
        __builtin_prefetch(tile.next + at, 1);
    }
}

// Computes the busy tiles among the count tiles from tile column first of
// tile row ty: those next to each other as one span over the whole tile
// row. The other tiles are computed as their changes are found.
[[gnu::always_inline]] inline void compute_busy_tiles(const step_pass* p, int32_t ty, int32_t first, int32_t count,
                                                      const dirty_tile* dirty) {
    const int32_t y = begin_of_tile_row(ty);
    const int32_t h = end_of_tile_row(ty, p->info->space_height) - y;
    for (int32_t i = 0; i < count; ++i) {
        if (!dirty[i].whole) continue;
        int32_t j = i;
        while (j + 1 < count && dirty[j + 1].whole) ++j;
        compute_span(p, (first + i) * TILE_WIDTH, end_of_tile_column(first + j, p->info->space_width), y, y + h);
        i = j;
    }
}

// The work of compute_tile_row, made into each of its two builds.
[[gnu::always_inline]] inline int32_t compute_tile_row_here(const step_pass* p, int32_t ty) {
    int32_t lo, hi;
    if (!find_dirty_columns(p, ty, &lo, &hi)) {
        // Its changed flags are 0 already: nothing changed there last time either.
        p->rows[ty] = tile_row_changes{0, 0, 0};
        return 0;
    }
    const size_t row = static_cast<size_t>(ty) * p->memory->tiles_across;
    const int32_t y = begin_of_tile_row(ty);
    const int32_t h = tile_height(p, ty);
    tile_row_changes changes{0, hi, lo};
    for (int32_t first = lo; first <= hi; first += SEGMENT_TILES) {
        int32_t count = hi + 1 - first < SEGMENT_TILES ? hi + 1 - first : SEGMENT_TILES;
        dirty_tile dirty[SEGMENT_TILES];
        bool replayed[SEGMENT_TILES];
        for (int32_t i = 0; i < count; ++i) {
            replayed[i] = can_replay_tile(p, first + i, ty);
            if (replayed[i]) {
                dirty[i].cells = 0;
                dirty[i].whole = 0;
                continue;
            }
            find_dirty_tile(p, first + i, ty, tile_width(p, first + i), h, &dirty[i]);
        }
        for (int32_t i = 0; i < count; ++i) {
            if (dirty[i].cells == 0 || dirty[i].whole) continue;
            prefetch_dirty_rows(p, (first + i) * TILE_WIDTH, y, h, &dirty[i]);
        }
        compute_busy_tiles(p, ty, first, count, dirty);
        for (int32_t i = 0; i < count; ++i) {
            const int32_t tx = first + i;
            tile_changes c{p->spans + (row + tx) * TILE_HEIGHT, p->masks + (row + tx) * TILE_HEIGHT,
                           p->taken_whole + row + tx};
            tile_box box = replayed[i]          ? replay_tile(p, tx, ty, h)
                           : dirty[i].cells == 0 ? tile_box{0, 0, 0, 0}
                           : dirty[i].whole      ? find_whole_tile_changes(p, tx * TILE_WIDTH, y, h, &dirty[i], &c)
                                                 : compute_sparse_tile(p, tx * TILE_WIDTH, y, h, &dirty[i], &c);
            if (!replayed[i] && p->keeps_history) keep_tile_changes(p, tx, ty, box, dirty[i].whole != 0);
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

#if defined(__x86_64__)
// compute_tile_row built again for processors with the bit instructions
// that every one with AVX2 has had (POPCNT, BMI1 and BMI2): the
// bookkeeping counts, finds and clears the bits of masks at every dirty
// row, one instruction each where the first x86-64 takes up to a dozen
// (the compiler makes count_bits one).
[[gnu::target("popcnt,bmi,bmi2")]] int32_t compute_tile_row_with_bit_instructions(const step_pass* p, int32_t ty) {
    return compute_tile_row_here(p, ty);
}
#endif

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
    // Lists are kept where enough changes (never by the fresh step after
    // cells were written); this step's are missing else.
    const int32_t keeps_history = !memory->fresh && memory->changed_tiles >= REPLAY_LEAST_TILES;
    if (!keeps_history) memory->history_from = memory->generation + 2;
    *pass = step_pass{info,
                      cells + info->current_plane,
                      cells + info->next_plane,
                      memory,
                      path,
                      memory->fresh,
                      memory->boxes[last],
                      memory->spans[last],
                      memory->row_changes[last],
                      memory->masks[last],
                      memory->taken_whole[last],
                      memory->boxes[last ^ 1],
                      memory->spans[last ^ 1],
                      memory->row_changes[last ^ 1],
                      memory->masks[last ^ 1],
                      memory->taken_whole[last ^ 1],
                      memory->generation + 1,
                      keeps_history,
                      keeps_history && memory->generation + 1 >= memory->history_from + REPLAY_PERIOD,
                      memory->replayed[last],
                      memory->replayed[last ^ 1]};
}

int32_t compute_tile_row(const step_pass* p, int32_t ty) {
#if defined(__x86_64__)
    // The vector paths run only where those instructions are
    // (can_run_step_path).
    if (p->path != STEP_PATH_PORTABLE) return compute_tile_row_with_bit_instructions(p, ty);
#endif
    return compute_tile_row_here(p, ty);
}

void end_step_pass(const step_pass* pass, int64_t changed_tiles) {
    pass->memory->parity ^= 1;
    pass->memory->fresh = 0;
    pass->memory->generation = pass->generation;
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
