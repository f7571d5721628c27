// Ring highlighting in time proportional to the space.
//
// The marks are those of whole passes that each read the marks as the pass
// before left them and drop every candidate (a cell in state 2 or 3) whose
// count of marked neighbours on the torus is not exactly 2, until a pass
// drops nothing. Whole passes cost passes x space, and a long open chain
// needs about half its length in passes. This file reaches the same marks
// with one sweep and a worklist:
//
// - The sweep finds the candidates and makes the first pass at once: every
//   candidate is counted against the candidates, and the ones whose count
//   is not 2 are dropped and put on the worklist.
// - After the first pass every mark left had a count of exactly 2, and marks
//   are only ever dropped, so from then on no count exceeds 2: a later pass
//   drops exactly the marks whose count has fallen below 2.
// - Dropping "a mark whose count is below 2" is monotone: such a mark also
//   counts below 2 once further marks are gone. So the passes and any other
//   order of dropping such marks one at a time end at the same set: the
//   largest set of marks left by the first pass in which every mark counts
//   2. (No order ever drops a member of that set, since its members keep
//   each other's counts at 2; and what is left at the end is such a set.)
// - A mark's count falls only when a neighbour drops, so after each drop
//   only its four neighbours need counting again. Every cell drops at most
//   once, so the work after the sweep is linear in the number of candidates.
//
// Plane 0 of ring_marks holds the marks; plane 1 holds the worklist of
// dropped cells, in the order they dropped (one entry per dropped cell at
// most, so it fits). At the end plane 0 is copied over plane 1, leaving the
// final marks in both as the passes do. Drawing them is the display's
// business (display/step_drawing.cpp). Start reading at compute_ring_marks.
#include "space/ring_marks.h"

#include <initializer_list>

#include "space/torus.h"


namespace {

// The mark a dropped candidate leaves behind: the state 2.
constexpr int32_t DROPPED = 2;

bool is_candidate(int32_t state) {
    return state == 2 || state == 3;
}

// The rows of the current generation around row y, for the first pass.
struct row_triple {
    const cell_state* above;
    const cell_state* row;
    const cell_state* below;
};

// Called by make_first_pass for cell x of a row, with the columns of its
// left and right neighbours. Writes the cell's mark after the first pass and
// appends a dropped candidate (its element) to the worklist; returns the
// new end of the list.
int32_t mark_first(const row_triple* rows, int32_t x, int32_t left, int32_t right, int32_t index, int32_t* mark,
                   int32_t* work, int32_t end) {
    const int32_t state = rows->row[x];
    if (!is_candidate(state)) {
        *mark = state;
        return end;
    }
    const int count = is_candidate(rows->above[x]) + is_candidate(rows->row[right]) +
                      is_candidate(rows->below[x]) + is_candidate(rows->row[left]);
    if (count == 2) {
        *mark = RING_MARK;
        return end;
    }
    *mark = DROPPED;
    work[end] = index;
    return end + 1;
}

// Called once per computing of the marks, or once per band of rows [y0, y1): candidates and
// the first pass in one sweep. The
// first pass counts against the candidates themselves, so it reads the
// states 2 and 3 straight from the cells and writes each cell's mark after
// the first pass: RING_MARK for a count of 2, DROPPED for a candidate with
// another count (appended to the worklist), the state for the rest.
// Returns the length of the worklist.
int32_t make_first_pass(const cell_space* info, const cell_state* now, int32_t* marks, int32_t* work, int32_t y0,
                        int32_t y1) {
    const int32_t w = info->space_width;
    const int32_t h = info->space_height;
    int32_t end = 0;
    for (int32_t y = y0; y < y1; y++) {
        const row_triple rows = {now + wrap_before(y, h) * w, now + y * w,
                                 now + wrap_after(y, h) * w};
        const int32_t start = y * w;
        // Columns 0 and w - 1 wrap; those between need no test. In a space
        // one column wide the cell is its own left and right neighbour.
        end = mark_first(&rows, 0, w - 1, (w == 1) ? 0 : 1, start, marks + start, work, end);
        for (int32_t x = 1; x < w - 1; x++) {
            end = mark_first(&rows, x, x - 1, x + 1, start + x, marks + start + x, work, end);
        }
        if (w > 1) end = mark_first(&rows, w - 1, w - 2, 0, start + w - 1, marks + start + w - 1, work, end);
    }
    return end;
}

// The elements of the four neighbours of cell (x, y) in a plane, with the
// wrap decided by testing the row and the column.
struct neighbours {
    int32_t top, right, bottom, left;
};

// The four neighbours of cell (x, y), wrapped on the torus.
neighbours find_neighbours(const cell_space* info, int32_t x, int32_t y) {
    const int32_t w = info->space_width;
    const int32_t h = info->space_height;
    const int32_t row = y * w;
    return {
        wrap_before(y, h) * w + x,
        row + wrap_after(x, w),
        wrap_after(y, h) * w + x,
        row + wrap_before(x, w),
    };
}

// Called for a cell still marked RING_MARK. Counts its marked neighbours,
// one for each direction, so that in a space 1 or 2 cells wide or high a
// cell lying in two directions counts twice.
int count_marked(const int32_t* marks, const neighbours* n) {
    return (marks[n->top] == RING_MARK) + (marks[n->right] == RING_MARK) + (marks[n->bottom] == RING_MARK) +
           (marks[n->left] == RING_MARK);
}

// Called for the neighbours of a dropped cell. When cell (x, y) is still
// marked and its count is not 2 (after the first pass: below 2), drops it
// and appends it to the worklist; returns the new end of the list.
int32_t recount_cell(const cell_space* info, int32_t* marks, int32_t* work, int32_t end, int32_t x, int32_t y) {
    const int32_t i = y * info->space_width + x;
    if (marks[i] != RING_MARK) return end;
    const neighbours n = find_neighbours(info, x, y);
    if (count_marked(marks, &n) == 2) return end;
    marks[i] = DROPPED;
    work[end] = i;
    return end + 1;
}

// Called once per computing of the marks, after the first pass, with its worklist of end
// entries. Follows the dropped cells, dropping more, until none is left;
// leaves the final marks in marks.
void follow_drops(const cell_space* info, int32_t* marks, int32_t* work, int32_t end) {
    const int32_t w = info->space_width;
    const int32_t h = info->space_height;
    for (int32_t next = 0; next < end; next++) {
        const int32_t x = work[next] % w;
        const int32_t y = work[next] / w;
        // The neighbours of the dropped cell, by their coordinates.
        const int32_t up = wrap_before(y, h);
        const int32_t down = wrap_after(y, h);
        const int32_t left = wrap_before(x, w);
        const int32_t right = wrap_after(x, w);
        end = recount_cell(info, marks, work, end, x, up);
        end = recount_cell(info, marks, work, end, right, y);
        end = recount_cell(info, marks, work, end, x, down);
        end = recount_cell(info, marks, work, end, left, y);
    }
}

// The rows [y0, y1) of band band of bands.
void find_band_rows(const ring_bands* bands, int32_t band, int32_t* y0, int32_t* y1) {
    *y0 = band * bands->rows_a_band;
    int32_t end = *y0 + bands->rows_a_band;
    *y1 = end < bands->info->space_height ? end : bands->info->space_height;
}

}  // namespace

void compute_ring_marks(const cell_space* info, const cell_state* cells, int32_t* ring_marks) {
    const int32_t size = info->space_width * info->space_height;
    int32_t* marks = ring_marks;
    int32_t* other = ring_marks + size;
    follow_drops(info, marks, other,
                 make_first_pass(info, cells + info->current_plane, marks, other, 0, info->space_height));
    for (int32_t i = 0; i < size; i++) other[i] = marks[i];
}

void begin_ring_bands(const cell_space* info, const cell_state* cells, int32_t* ring_marks, int32_t threads,
                      ring_bands* bands) {
    int32_t count = threads * RING_BANDS_A_THREAD;
    if (count > MAX_RING_BANDS) count = MAX_RING_BANDS;
    if (count > info->space_height) count = info->space_height;
    bands->info = info;
    bands->now = cells + info->current_plane;
    bands->marks = ring_marks;
    bands->work = ring_marks + info->space_width * info->space_height;
    bands->rows_a_band = (info->space_height + count - 1) / count;
    bands->count = (info->space_height + bands->rows_a_band - 1) / bands->rows_a_band;
}

void make_first_pass_of_band(ring_bands* bands, int32_t band) {
    int32_t y0, y1;
    find_band_rows(bands, band, &y0, &y1);
    // The band's dropped cells are listed in the worklist plane from the
    // band's own first element on: a band drops at most its own cells.
    int32_t* work = bands->work + y0 * bands->info->space_width;
    bands->ends[band] = make_first_pass(bands->info, bands->now, bands->marks, work, y0, y1);
}

void follow_drops_inside_band(ring_bands* bands, int32_t band) {
    int32_t y0, y1;
    find_band_rows(bands, band, &y0, &y1);
    const cell_space* info = bands->info;
    const int32_t w = info->space_width;
    const int32_t h = info->space_height;
    int32_t* work = bands->work + y0 * w;
    int32_t end = bands->ends[band];
    // Only the band's inner rows are counted again here: they and the
    // rows next to them belong to this band alone, so no other thread
    // reads or writes them now. Its first and last rows are counted again
    // on one thread afterwards.
    auto inner = [&](int32_t y) { return y > y0 && y < y1 - 1; };
    for (int32_t next = 0; next < end; next++) {
        const int32_t x = work[next] % w;
        const int32_t y = work[next] / w;
        const int32_t up = wrap_before(y, h);
        const int32_t down = wrap_after(y, h);
        if (inner(up)) end = recount_cell(info, bands->marks, work, end, x, up);
        if (inner(y)) {
            end = recount_cell(info, bands->marks, work, end, wrap_after(x, w), y);
            end = recount_cell(info, bands->marks, work, end, wrap_before(x, w), y);
        }
        if (inner(down)) end = recount_cell(info, bands->marks, work, end, x, down);
    }
}

void follow_dropped_marks(ring_bands* bands) {
    // Every cell of the bands' first and last rows counted again (a cell
    // whose neighbours all kept their marks counts 2 and stays), then the
    // cells that drops on one thread, through the whole space: the
    // worklist plane is free again.
    const cell_space* info = bands->info;
    const int32_t w = info->space_width;
    int32_t end = 0;
    for (int32_t band = 0; band < bands->count; ++band) {
        int32_t y0, y1;
        find_band_rows(bands, band, &y0, &y1);
        for (int32_t y : {y0, y1 - 1}) {
            for (int32_t x = 0; x < w; ++x) end = recount_cell(info, bands->marks, bands->work, end, x, y);
            if (y1 - 1 == y0) break;  // a band of one row
        }
    }
    follow_drops(info, bands->marks, bands->work, end);
}

void copy_marks_of_band(ring_bands* bands, int32_t band) {
    int32_t y0, y1;
    find_band_rows(bands, band, &y0, &y1);
    const int32_t w = bands->info->space_width;
    for (int32_t i = y0 * w; i < y1 * w; i++) bands->work[i] = bands->marks[i];
}
