// The literal ring highlighting, pass by pass, and the spiral chain fixture.
// Start reading at reference_ring_marks.
#include "reference/reference_ring_marks.h"

#include "space/ring_marks.h"

namespace {

// The state 2 and 3 cells are the candidates.

// Element of cell (x, y) in a plane starting at plane_start.
int32_t element_of(const int32_t* array, int32_t plane_start, int32_t width, int32_t x, int32_t y) {
    return array[plane_start + y * width + x];
}

// Called once per candidate of a pass. Counts the neighbours whose element in
// the source plane is RING_MARK, one direction at a time, with the wrap of
// the torus decided by testing the row and the column, so that a cell that
// lies in two directions counts twice.
int count_marked_neighbours(const cell_space* info, const int32_t* buffer, int32_t source, int32_t x,
                            int32_t y) {
    const int32_t w = info->space_width;
    const int32_t h = info->space_height;
    const int32_t top_y = (y == 0) ? h - 1 : y - 1;
    const int32_t right_x = (x == w - 1) ? 0 : x + 1;
    const int32_t bottom_y = (y == h - 1) ? 0 : y + 1;
    const int32_t left_x = (x == 0) ? w - 1 : x - 1;
    int count = 0;
    if (element_of(buffer, source, w, x, top_y) == RING_MARK) count++;
    if (element_of(buffer, source, w, right_x, y) == RING_MARK) count++;
    if (element_of(buffer, source, w, x, bottom_y) == RING_MARK) count++;
    if (element_of(buffer, source, w, left_x, y) == RING_MARK) count++;
    return count;
}

// Called once per pass. Writes the whole target plane from the source plane
// and returns whether any candidate was dropped.
bool make_pass(const cell_space* info, int32_t* buffer, int32_t source, int32_t target) {
    const int32_t w = info->space_width;
    const int32_t h = info->space_height;
    bool changed = false;
    for (int32_t y = 0; y < h; y++) {
        for (int32_t x = 0; x < w; x++) {
            const int32_t i = y * w + x;
            if (buffer[source + i] == RING_MARK) {
                if (count_marked_neighbours(info, buffer, source, x, y) == 2) {
                    buffer[target + i] = RING_MARK;
                } else {
                    buffer[target + i] = 2;  // a dropped candidate
                    changed = true;
                }
            } else {
                buffer[target + i] = buffer[source + i];
            }
        }
    }
    return changed;
}

}  // namespace

int reference_ring_marks(const cell_space* info, const cell_state* cells, int32_t* ring_marks) {
    const int32_t size = info->space_width * info->space_height;
    for (int32_t i = 0; i < size; i++) {
        const int32_t state = cells[info->current_plane + i];
        ring_marks[i] = (state == 2 || state == 3) ? RING_MARK : state;
    }
    int32_t source = 0;
    int32_t target = size;
    int passes = 0;
    for (;;) {
        passes++;
        if (!make_pass(info, ring_marks, source, target)) break;
        const int32_t old_source = source;
        source = target;
        target = old_source;
    }
    return passes;
}

namespace {

struct turtle {
    int32_t x, y;    // the last cell painted
    int32_t dx, dy;  // the heading
};

bool is_inside(int32_t width, int32_t height, int32_t x, int32_t y) {
    return x >= 1 && x <= width - 2 && y >= 1 && y <= height - 2;
}

bool is_painted(const cell_state* plane, int32_t width, int32_t height, int32_t x, int32_t y) {
    return is_inside(width, height, x, y) && plane[y * width + x] == 2;
}

// The turtle may step ahead when the cell ahead is inside the margin and
// free, and so are the cell beyond it and the two cells beside it: that keeps
// one empty row or column between an arm and the arms around it, so the
// chain never touches itself.
bool can_step(const cell_state* plane, int32_t width, int32_t height, const turtle* t) {
    const int32_t ax = t->x + t->dx;
    const int32_t ay = t->y + t->dy;
    return is_inside(width, height, ax, ay) && !is_painted(plane, width, height, ax, ay) &&
           !is_painted(plane, width, height, ax + t->dx, ay + t->dy) &&
           !is_painted(plane, width, height, ax + t->dy, ay + t->dx) &&
           !is_painted(plane, width, height, ax - t->dy, ay - t->dx);
}

}  // namespace

int make_spiral_chain(cell_state* plane, int32_t width, int32_t height) {
    for (int32_t i = 0; i < width * height; i++) plane[i] = 0;
    if (width < 3 || height < 3) return 0;
    turtle t = {1, 1, 1, 0};
    plane[width + 1] = 2;
    int length = 1;
    for (;;) {
        if (!can_step(plane, width, height, &t)) {
            const int32_t old_dx = t.dx;  // a quarter turn to the right (y grows downwards)
            t.dx = -t.dy;
            t.dy = old_dx;
            if (!can_step(plane, width, height, &t)) break;
        }
        t.x += t.dx;
        t.y += t.dy;
        plane[t.y * width + t.x] = 2;
        length++;
    }
    return length;
}
