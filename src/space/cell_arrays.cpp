// The two arrays of a run, cells and scan_buffer, and the step's memory,
// got once at start-up.
#include <cstdint>
#include <cstdlib>

#include "system/console.h"
#include "space/cell_space.h"

namespace {

// Every element index of either array (0 to 2 x W x H - 1) is held in a
// signed 32-bit integer somewhere in the program, so the two planes
// together must fit that range; the byte size must fit the address space.
int64_t count_elements(const space_info* info) {
    int64_t cells = static_cast<int64_t>(info->space_width) * info->space_height;
    int64_t elements = 2 * cells;
    if (info->space_width < 1 || info->space_height < 1 || elements > INT32_MAX) return -1;
    if (static_cast<uint64_t>(elements) > SIZE_MAX / sizeof(int32_t)) return -1;
    return elements;
}

[[noreturn]] void end_for_memory(const space_info* info) {
    end_with_message("Not enough memory for a space of %d x %d cells.\n", info->space_width,
                     info->space_height);
}

}  // namespace

void allocate_cell_arrays(space_info* info, int32_t** cells, int32_t** scan_buffer,
                          step_memory* memory) {
    int64_t elements = count_elements(info);
    if (elements < 0) end_for_memory(info);
    size_t bytes = static_cast<size_t>(elements) * sizeof(int32_t);
    *cells = static_cast<int32_t*>(std::malloc(bytes));
    if (*cells == nullptr) end_for_memory(info);
    *scan_buffer = static_cast<int32_t*>(std::malloc(bytes));
    if (*scan_buffer == nullptr) end_for_memory(info);
    void* storage = std::malloc(count_step_memory_bytes(info));
    if (storage == nullptr) end_for_memory(info);
    set_up_step_memory(info, memory, storage);
    info->current_plane = 0;
    info->next_plane = static_cast<int32_t>(elements / 2);
}
