// Counting a sample. Rings are grouped with a union-find over the marked
// cells: every cell points towards its group's root through groups, and
// each edge between two marked cells joins their groups.
#include "batch/sample_counts.h"

#include "space/ring_marks.h"
#include "space/step_tiles.h"
#include "space/torus.h"

namespace {

// The root of cell's group, halving the path on the way.
int32_t find_root(int32_t* groups, int32_t cell) {
    while (groups[cell] != cell) {
        groups[cell] = groups[groups[cell]];
        cell = groups[cell];
    }
    return cell;
}

// Joins the groups of a and b; returns 1 when they were apart.
int join_groups(int32_t* groups, int32_t a, int32_t b) {
    int32_t root_a = find_root(groups, a);
    int32_t root_b = find_root(groups, b);
    if (root_a == root_b) return 0;
    groups[root_a < root_b ? root_b : root_a] = root_a < root_b ? root_a : root_b;
    return 1;
}

// Calls visit(start, length) for the cells that the step's change records
// hold for the last step (the span of each changed row of each changed
// tile; spans never miss a changed cell): length cells from element start
// of a plane.
template <typename visitor>
void visit_changed_tiles(const cell_space* info, const step_memory* memory, visitor visit) {
    const int64_t width = info->space_width;
    const tile_row_changes* rows = find_changed_rows(memory);
    const tile_box* boxes = find_changed_boxes(memory);
    const tile_span* spans = find_changed_row_spans(memory);
    for (int32_t ty = 0; ty < memory->tiles_down; ++ty) {
        if (rows[ty].count == 0) continue;
        for (int32_t tx = rows[ty].first; tx <= rows[ty].last; ++tx) {
            const int64_t tile = static_cast<int64_t>(ty) * memory->tiles_across + tx;
            if (!memory->changed[tile]) continue;
            for (int32_t by = boxes[tile].y0; by < boxes[tile].y1; ++by) {
                const tile_span span = spans[tile * TILE_HEIGHT + by];
                const int64_t y = begin_of_tile_row(ty) + by;
                if (span.x1 > span.x0) visit(y * width + tx * TILE_WIDTH + span.x0, span.x1 - span.x0);
            }
        }
    }
}

}  // namespace

void count_states(const cell_space* info, const int32_t* cells, sample_counts* counts) {
    // Four tallies taken in turn, so that runs of one state do not wait on
    // the same counter cell after cell.
    int64_t tallies[4][NUM_STATES] = {};
    const int64_t plane = static_cast<int64_t>(info->space_width) * info->space_height;
    const int32_t* cell = cells + info->current_plane;
    int64_t i = 0;
    for (; i + 4 <= plane; i += 4) {
        ++tallies[0][cell[i]];
        ++tallies[1][cell[i + 1]];
        ++tallies[2][cell[i + 2]];
        ++tallies[3][cell[i + 3]];
    }
    for (; i < plane; ++i) ++tallies[0][cell[i]];
    for (int s = 0; s < NUM_STATES; ++s) counts->states[s] = tallies[0][s] + tallies[1][s] + tallies[2][s] + tallies[3][s];
}

int64_t count_changed_cells(const cell_space* info, const int32_t* cells, const step_memory* memory) {
    const int32_t* now = cells + info->current_plane;
    const int32_t* before = cells + info->next_plane;
    int64_t changed = 0;
    visit_changed_tiles(info, memory, [&](int64_t start, int32_t length) {
        for (int32_t x = 0; x < length; ++x) changed += now[start + x] != before[start + x];
    });
    return changed;
}

void count_changes(const cell_space* info, const int32_t* cells, const step_memory* memory,
                   sample_counts* counts) {
    const int32_t* now = cells + info->current_plane;
    const int32_t* before = cells + info->next_plane;
    int64_t changed = 0;
    int64_t moves[NUM_STATES] = {};
    visit_changed_tiles(info, memory, [&](int64_t start, int32_t length) {
        for (int32_t x = 0; x < length; ++x) {
            if (now[start + x] == before[start + x]) continue;
            ++changed;
            --moves[before[start + x]];
            ++moves[now[start + x]];
        }
    });
    counts->changed = changed;
    for (int s = 0; s < NUM_STATES; ++s) counts->states[s] += moves[s];
}

void count_ring_groups(const cell_space* info, const int32_t* marks, int32_t* groups,
                       sample_counts* counts) {
    const int32_t width = info->space_width;
    const int32_t height = info->space_height;
    int64_t cells = 0;
    for (int32_t i = 0; i < width * height; ++i) {
        if (marks[i] == RING_MARK) {
            groups[i] = i;
            ++cells;
        }
    }
    // Every marked cell starts as its own group; each join of two groups
    // leaves one fewer. Joining every cell with its left and upper
    // neighbour (wrapped) visits every edge once.
    int64_t rings = cells;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const int32_t i = y * width + x;
            if (marks[i] != RING_MARK) continue;
            const int32_t left = y * width + wrap_before(x, width);
            const int32_t up = wrap_before(y, height) * width + x;
            if (marks[left] == RING_MARK) rings -= join_groups(groups, i, left);
            if (marks[up] == RING_MARK) rings -= join_groups(groups, i, up);
        }
    }
    counts->rings = rings;
    counts->ring_cells = cells;
}
