// Ring highlighting in time proportional to the space.
//
// The marks are those of whole passes that each read the marks as the pass
// before left them and drop every candidate (a cell in state 2 or 3) whose
// count of marked neighbours on the torus is not exactly 2, until a pass
// drops nothing. Whole passes cost passes x space, and a long open chain
// needs about half its length in passes. This file reaches the same marks
// with a worklist, layer by layer:
//
// - Layer 1 is the first pass: every candidate is counted against the first
//   marks, in row order.
// - Marks are only ever dropped, so between two passes a cell's count can
//   only change when a neighbour of it was dropped in the pass before. A
//   candidate that survived pass k with a count of 2 and has no neighbour
//   dropped in pass k still counts 2 in pass k + 1 and survives again. So
//   pass k + 1 can drop only marked neighbours of the cells dropped in pass
//   k, and it is enough to count those.
// - Each layer decides on the marks as the pass before left them: a cell
//   found to drop is first set to PENDING_DROP, which still counts as
//   marked, and only once the whole layer is decided do its cells become 2.
//   Within a layer the order of the counts therefore does not matter, and
//   the layers follow the passes one for one, so the final marks are the
//   same as those of the passes.
// - Every cell is dropped at most once and each drop leads to at most four
//   counts in the next layer, so the work after layer 1 is linear in the
//   number of candidates.
//
// Plane 0 of scan_buffer holds the marks; plane 1 holds the list of dropped
// cells, layer after layer (at most one entry per cell, so it fits). At the
// end plane 0 is copied over plane 1, leaving the final marks in both as
// the passes do. Then the space is drawn. Start reading at scan.
#include "space/ring_scan.h"

#include "display/graphics_services/grx.h"

namespace {

// A candidate that the layer being decided drops. It still counts as marked
// for the other counts of the same layer; 11 lies outside the states and
// differs from RING_MARK.
constexpr int32_t PENDING_DROP = 11;

// The mark a dropped candidate leaves behind: the state 2.
constexpr int32_t DROPPED = 2;

// Ring cells are drawn in the colour of this state.
constexpr int32_t RING_COLOR_STATE = 6;

bool is_marked(int32_t element) {
    return element == RING_MARK || element == PENDING_DROP;
}

// The elements of the four neighbours of cell (x, y) in a plane, with the
// wrap decided by testing the row and the column.
struct neighbours {
    int32_t top, right, bottom, left;
};

neighbours find_neighbours(const space_info* info, int32_t x, int32_t y) {
    const int32_t w = info->space_width;
    const int32_t h = info->space_height;
    const int32_t row = y * w;
    return {
        (y == 0) ? (h - 1) * w + x : row - w + x,
        (x == w - 1) ? row : row + x + 1,
        (y == h - 1) ? x : row + w + x,
        (x == 0) ? row + w - 1 : row + x - 1,
    };
}

// Called for a cell still marked RING_MARK. Counts its marked neighbours,
// one for each direction, so that in a space 1 or 2 cells wide or high a
// cell lying in two directions counts twice.
int count_marked(const int32_t* marks, const neighbours* n) {
    return is_marked(marks[n->top]) + is_marked(marks[n->right]) + is_marked(marks[n->bottom]) +
           is_marked(marks[n->left]);
}

// Called for cells of the layer being decided. When cell (x, y) is still
// marked and its count is not 2, sets it PENDING_DROP and appends it to the
// drop list; returns the new end of the list.
int32_t decide_cell(const space_info* info, int32_t* marks, int32_t* drops, int32_t drops_end, int32_t x,
                    int32_t y) {
    const int32_t i = y * info->space_width + x;
    if (marks[i] != RING_MARK) return drops_end;
    const neighbours n = find_neighbours(info, x, y);
    if (count_marked(marks, &n) == 2) return drops_end;
    marks[i] = PENDING_DROP;
    drops[drops_end] = i;
    return drops_end + 1;
}

// Called after a layer is decided: its cells drop for good.
void drop_layer(int32_t* marks, const int32_t* drops, int32_t begin, int32_t end) {
    for (int32_t j = begin; j < end; j++) marks[drops[j]] = DROPPED;
}

// Called once per scan. Leaves the final marks in marks, using drops (one
// plane of scan_buffer) as the list of dropped cells.
void compute_marks(const space_info* info, const int32_t* cells, int32_t* marks, int32_t* drops) {
    const int32_t w = info->space_width;
    const int32_t h = info->space_height;
    const int32_t* now = cells + info->current_plane;
    for (int32_t i = 0; i < w * h; i++) {
        marks[i] = (now[i] == 2 || now[i] == 3) ? RING_MARK : now[i];
    }
    int32_t end = 0;
    for (int32_t y = 0; y < h; y++) {
        for (int32_t x = 0; x < w; x++) end = decide_cell(info, marks, drops, end, x, y);
    }
    drop_layer(marks, drops, 0, end);
    int32_t begin = 0;
    while (begin < end) {
        const int32_t layer_end = end;
        for (int32_t j = begin; j < layer_end; j++) {
            const int32_t x = drops[j] % w;
            const int32_t y = drops[j] / w;
            // The neighbours of a dropped cell, by their coordinates.
            const int32_t up = (y == 0) ? h - 1 : y - 1;
            const int32_t down = (y == h - 1) ? 0 : y + 1;
            const int32_t left = (x == 0) ? w - 1 : x - 1;
            const int32_t right = (x == w - 1) ? 0 : x + 1;
            end = decide_cell(info, marks, drops, end, x, up);
            end = decide_cell(info, marks, drops, end, right, y);
            end = decide_cell(info, marks, drops, end, x, down);
            end = decide_cell(info, marks, drops, end, left, y);
        }
        drop_layer(marks, drops, layer_end, end);
        begin = layer_end;
    }
}

// Called when display_on and scan_on are both 1. Fills the block of every
// cell that is a ring cell, is not empty now, or was not empty before.
void draw_marks(const space_info* info, const int32_t* cells, const int32_t* marks) {
    const int32_t w = info->space_width;
    const int32_t h = info->space_height;
    const int32_t p = info->pixel_size;
    const int32_t* now = cells + info->current_plane;
    const int32_t* before = cells + info->next_plane;
    for (int32_t y = 0; y < h; y++) {
        const int32_t top = info->origin_y + y * p;
        for (int32_t x = 0; x < w; x++) {
            const int32_t i = y * w + x;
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
            const int32_t left = info->origin_x + x * p;
            GrFilledBox(left, top, left + p - 1, top + p - 1, info->state_color[state]);
        }
    }
}

}  // namespace

void scan(space_info* info, const int32_t* cells, int32_t* scan_buffer) {
    const int32_t size = info->space_width * info->space_height;
    int32_t* marks = scan_buffer;
    int32_t* other = scan_buffer + size;
    compute_marks(info, cells, marks, other);
    for (int32_t i = 0; i < size; i++) other[i] = marks[i];
    if (info->display_on == 1 && info->scan_on == 1) draw_marks(info, cells, marks);
}
