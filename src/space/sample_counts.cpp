// Counting a sample: the states of a plane, and the cells that the last
// step changed, found through the step's change records.
#include "space/sample_counts.h"

#include "space/byte_rows.h"

#include "space/step_tiles.h"

namespace {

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

void count_states(const cell_space* info, const cell_state* cells, sample_counts* counts) {
    const int64_t plane = static_cast<int64_t>(info->space_width) * info->space_height;
    for (int64_t& count : counts->states) count = 0;
    count_byte_states(cells + info->current_plane, plane, counts->states, choose_step_path());
}

int64_t count_changed_cells(const cell_space* info, const cell_state* cells, const step_memory* memory) {
    const cell_state* now = cells + info->current_plane;
    const cell_state* before = cells + info->next_plane;
    int64_t changed = 0;
    visit_changed_tiles(info, memory, [&](int64_t start, int32_t length) {
        for (int32_t x = 0; x < length; ++x) changed += now[start + x] != before[start + x];
    });
    return changed;
}

void count_changes(const cell_space* info, const cell_state* cells, const step_memory* memory,
                   sample_counts* counts) {
    const cell_state* now = cells + info->current_plane;
    const cell_state* before = cells + info->next_plane;
    int64_t changed = 0;
    int64_t moves[256] = {};  // a byte that is no state is moved past the states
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
