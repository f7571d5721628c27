// Counting a sample: the states of a plane, and the cells that the last
// step changed, found through the step's change records.
#include "space/sample_counts.h"

#include "space/byte_rows.h"

#include "space/step_tiles.h"

namespace {

// Runs at least this long are counted by the vector loops of the step's
// path; shorter ones (the scattered changes of a quiet field) by the
// portable loops, cell by cell.
constexpr int64_t VECTOR_RUN = 64;

// The path that counts a run of length cells.
step_path choose_count_path(int64_t length, step_path path) {
    return length >= VECTOR_RUN ? path : STEP_PATH_PORTABLE;
}

// Calls visit(start, length) for the cells that the step's change records
// hold for the last step (the span of each changed row of each changed
// tile; spans never miss a changed cell): length cells from element start
// of a plane. Row by row of each tile row, with the spans of tiles side by
// side joined into one run, so that a busy field gives whole rows.
template <typename visitor>
void visit_changed_tiles(const cell_space* info, const step_memory* memory, visitor visit) {
    const int64_t width = info->space_width;
    const tile_row_changes* rows = find_changed_rows(memory);
    const tile_box* boxes = find_changed_boxes(memory);
    const tile_span* spans = find_changed_row_spans(memory);
    for (int32_t ty = 0; ty < memory->tiles_down; ++ty) {
        if (rows[ty].count == 0) continue;
        for (int32_t by = 0; by < TILE_HEIGHT; ++by) {
            const int64_t row = (begin_of_tile_row(ty) + by) * width;
            int64_t start = 0, end = 0;  // the run being joined, [start, end)
            for (int32_t tx = rows[ty].first; tx <= rows[ty].last; ++tx) {
                const int64_t tile = static_cast<int64_t>(ty) * memory->tiles_across + tx;
                if (!memory->changed[tile] || by < boxes[tile].y0 || by >= boxes[tile].y1) continue;
                const tile_span span = spans[tile * TILE_HEIGHT + by];
                if (span.x1 <= span.x0) continue;
                const int64_t at = row + tx * TILE_WIDTH + span.x0;
                if (at != end) {
                    if (end > start) visit(start, end - start);
                    start = at;
                }
                end = row + tx * TILE_WIDTH + span.x1;
            }
            if (end > start) visit(start, end - start);
        }
    }
}

}  // namespace

void count_states(const cell_space* info, const cell_state* cells, sample_counts* counts) {
    const int64_t plane = static_cast<int64_t>(info->space_width) * info->space_height;
    for (int64_t& count : counts->states) count = 0;
    count_byte_states(cells + info->current_plane, plane, counts->states, choose_step_path());
}

int64_t count_changed_cells(const cell_space* info, const cell_state* cells, const step_memory* memory) {
    const cell_state* now = cells + info->current_plane;
    const cell_state* before = cells + info->next_plane;
    const step_path path = choose_step_path();
    int64_t changed = 0;
    visit_changed_tiles(info, memory, [&](int64_t start, int64_t length) {
        changed += count_byte_differences(now + start, before + start, length, choose_count_path(length, path));
    });
    return changed;
}

void count_changes(const cell_space* info, const cell_state* cells, const step_memory* memory,
                   sample_counts* counts) {
    const cell_state* now = cells + info->current_plane;
    const cell_state* before = cells + info->next_plane;
    const step_path path = choose_step_path();
    int64_t changed = 0;
    // What each state gains and loses: a run's states now less its states
    // before, in one pass over both (the cells that kept theirs cancel). A
    // byte that is no state counts nowhere.
    int64_t net[NUM_STATES] = {};
    visit_changed_tiles(info, memory, [&](int64_t start, int64_t length) {
        changed += count_byte_changes(now + start, before + start, length, net, choose_count_path(length, path));
    });
    counts->changed = changed;
    for (int s = 0; s < NUM_STATES; ++s) counts->states[s] += net[s];
}
