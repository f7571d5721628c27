// The lifetime of a cell space: every array of a run got once by
// open_cell_space and given back by close_cell_space.
#include <cstdint>
#include <cstdlib>
#include <new>

#include "rules/rule_table.h"
#include "space/cell_space.h"
#include "space/step_team.h"
#include "system/zero_memory.h"

namespace {

// Every element index of either array (0 to 2 x W x H - 1) is held in a
// signed 32-bit integer somewhere in the engine, so the two planes
// together must fit that range; the byte size must fit the address space.
int64_t count_elements(int32_t width, int32_t height) {
    int64_t cells = static_cast<int64_t>(width) * height;
    int64_t elements = 2 * cells;
    if (width < 1 || height < 1 || elements > INT32_MAX) return -1;
    if (static_cast<uint64_t>(elements) > SIZE_MAX / sizeof(int32_t)) return -1;
    return elements;
}

int fail_for_memory(engine_error* error, int32_t width, int32_t height) {
    return fail_with(error, FAULT_MEMORY, "Not enough memory for a space of %d x %d cells.\n", width, height);
}

// Gets the arrays of space, whose size is set; 0 when one cannot be had
// (those got are freed by close_cell_space).
int allocate_arrays(cell_space* space, int64_t elements) {
    size_t count = static_cast<size_t>(elements);
    space->cells = static_cast<cell_state*>(std::malloc(count * sizeof(cell_state)));
    space->ring_marks = static_cast<int32_t*>(std::malloc(count * sizeof(int32_t)));
    space->rule_table = static_cast<int32_t*>(std::calloc(NUM_SITUATIONS, sizeof(int32_t)));
    space->memory_storage = std::malloc(count_step_memory_bytes(space));
    return space->cells != nullptr && space->ring_marks != nullptr && space->rule_table != nullptr &&
           space->memory_storage != nullptr;
}

}  // namespace

cell_space make_cell_space_size(int32_t width, int32_t height) {
    cell_space space{};
    space.space_width = width;
    space.space_height = height;
    int64_t cells = int64_t{width} * height;
    space.next_plane = cells <= INT32_MAX ? static_cast<int32_t>(cells) : 0;
    return space;
}

cell_space* open_cell_space(int32_t width, int32_t height, int32_t threads, engine_error* error) {
    int64_t elements = count_elements(width, height);
    if (elements < 0) {
        fail_for_memory(error, width, height);
        return nullptr;
    }
    cell_space* space = new (std::nothrow) cell_space(make_cell_space_size(width, height));
    if (space == nullptr || !allocate_arrays(space, elements)) {
        close_cell_space(space);
        fail_for_memory(error, width, height);
        return nullptr;
    }
    clear_memory(space->cells, static_cast<size_t>(elements) * sizeof(cell_state));
    set_up_step_memory(space, &space->memory, space->memory_storage);
    space->team = start_step_team(threads, error);
    if (space->team == nullptr) {
        close_cell_space(space);
        return nullptr;
    }
    return space;
}

int set_cell_space_threads(cell_space* space, int32_t threads, engine_error* error) {
    if (threads < 1) threads = 1;
    if (space->team != nullptr && count_team_threads(space->team) == threads) return 1;
    if (space->team != nullptr) stop_step_team(space->team);
    space->team = start_step_team(threads, error);
    if (space->team != nullptr) return 1;
    space->team = start_step_team(1, nullptr);  // the caller's thread alone: nothing to start
    return 0;
}

void close_cell_space(cell_space* space) {
    if (space == nullptr) return;
    if (space->team != nullptr) stop_step_team(space->team);
    std::free(space->cells);
    std::free(space->ring_marks);
    std::free(space->rule_table);
    std::free(space->memory_storage);
    delete space;
}
