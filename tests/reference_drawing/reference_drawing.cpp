// The literal drawing of the step and of ring highlighting.
#include "reference_drawing/reference_drawing.h"

#include "display/display.h"
#include "display/graphics_kit/grx.h"
#include "reference/reference_ring_marks.h"
#include "reference/reference_step.h"
#include "space/ring_marks.h"

namespace {

// Ring cells are drawn in the colour of this state.
constexpr int32_t RING_COLOR_STATE = 6;

}  // namespace

void reference_simulate_cell(space_info* info, cell_state* cells, const int32_t* rule_table) {
    reference_compute_generation(info->space, cells, rule_table);
    const int32_t width = info->space_width;
    // Both pointers are taken before the exchange, so next is the new generation here and current
    // the old one.
    const cell_state* current = cells + info->space->current_plane;
    const cell_state* next = cells + info->space->next_plane;
    if (info->display_on == 1 && info->ring_marks_on == 0) {
        for (int32_t y = 0; y < info->space_height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                int32_t state = next[y * width + x];
                if (state != current[y * width + x]) display_cell(info, x, y, state);
            }
        }
    }
    reference_exchange_planes(info->space);
}

// Expects the planes already exchanged after a step: current_plane then holds the new generation
// and next_plane the one before it, which tells which cells have just become 0.
void reference_draw_ring_marks(const space_info* info, const cell_state* cells, const int32_t* ring_marks) {
    const int32_t w = info->space_width;
    const int32_t h = info->space_height;
    const int32_t p = info->pixel_size;
    for (int32_t y = 0; y < h; y++) {
        for (int32_t x = 0; x < w; x++) {
            const int32_t i = y * w + x;
            // GrFilledBox includes both corners, hence the - 1 below: with origin_x 10 and p 4,
            // column 3 covers pixels 22 to 25.
            const int32_t left = info->origin_x + x * p;
            const int32_t top = info->origin_y + y * p;
            const int32_t now = cells[info->space->current_plane + i];
            const int32_t before = cells[info->space->next_plane + i];
            // The mark is tested first, so a ring cell takes the ring colour whatever its state.
            if (ring_marks[i] == RING_MARK) {
                GrFilledBox(left, top, left + p - 1, top + p - 1, info->state_color[RING_COLOR_STATE]);
            } else if (now != 0) {
                GrFilledBox(left, top, left + p - 1, top + p - 1, info->state_color[now]);
            } else if (before != 0) {
                // A cell that went from nonzero to 0 is painted over with the colour of state 0;
                // one that is 0 in both planes gets no box.
                GrFilledBox(left, top, left + p - 1, top + p - 1, info->state_color[0]);
            }
        }
    }
}

int reference_show_ring_marks(const space_info* info, const cell_state* cells, int32_t* ring_marks) {
    // The marks are computed even when nothing is drawn, so the pass count does not depend on the
    // display flags.
    const int passes = reference_ring_marks(info->space, cells, ring_marks);
    if (info->display_on == 1 && info->ring_marks_on == 1) reference_draw_ring_marks(info, cells, ring_marks);
    return passes;
}
