// The step memory's storage: one block holding the table copy and the
// tile flags, laid out once for one space size.
#include <cstddef>
#include <cstdint>

#include "space/cell_space.h"
#include "space/step_tiles.h"
#include "space/step_rows.h"

namespace {

// The table copy is read by vector loops: it starts on a cache line.
constexpr size_t TABLE_ALIGNMENT = 64;

size_t count_space_tiles(const space_info* info) {
    return static_cast<size_t>(count_tiles(info->space_width, TILE_WIDTH)) *
           static_cast<size_t>(count_tiles(info->space_height, TILE_HEIGHT));
}

// The copy's size rounded up so that the int32 column list after the two
// byte flag arrays stays aligned whatever the tile count.
constexpr size_t TABLE_BYTES = (COMPACT_TABLE_SIZE + 3) / 4 * 4;

}  // namespace

size_t count_step_memory_bytes(const space_info* info) {
    size_t tiles = count_space_tiles(info);
    size_t across = static_cast<size_t>(count_tiles(info->space_width, TILE_WIDTH));
    return TABLE_ALIGNMENT + TABLE_BYTES + (2 * tiles + 3) / 4 * 4 + across * sizeof(int32_t);
}

void set_up_step_memory(const space_info* info, step_memory* memory, void* storage) {
    uintptr_t start = reinterpret_cast<uintptr_t>(storage);
    uint8_t* bytes = static_cast<uint8_t*>(storage) + (TABLE_ALIGNMENT - start % TABLE_ALIGNMENT) % TABLE_ALIGNMENT;
    size_t tiles = count_space_tiles(info);
    memory->tiles_across = count_tiles(info->space_width, TILE_WIDTH);
    memory->tiles_down = count_tiles(info->space_height, TILE_HEIGHT);
    memory->rule_bytes = bytes;
    memory->changed = bytes + TABLE_BYTES;
    memory->dirty = memory->changed + tiles;
    memory->dirty_columns = reinterpret_cast<int32_t*>(bytes + TABLE_BYTES + (2 * tiles + 3) / 4 * 4);
    forget_step_memory(memory);
}

void forget_step_memory(step_memory* memory) {
    memory->fresh = 1;
}
