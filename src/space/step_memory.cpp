// The step memory's storage: one block holding the table copy, the tile
// flags, the two box, span, mask and taken_whole arrays, the two row
// records and the tiles' histories, laid out once for one space size.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "space/cell_space.h"
#include "space/step_tiles.h"
#include "space/byte_rows.h"
#include "system/machine.h"

namespace {

// The table copy is read by vector loops: it starts on a cache line, and
// so does every array after it.
constexpr size_t ALIGNMENT = 64;

// bytes rounded up to a whole number of ALIGNMENT.
size_t round_up(size_t bytes) {
    return (bytes + ALIGNMENT - 1) / ALIGNMENT * ALIGNMENT;
}

// The arrays in the order they are laid out, by their sizes.
struct memory_layout {
    size_t table, changed, boxes, spans, masks, taken_whole, rows, columns, history, times, replayed;
};

// The sizes of the memory's arrays for the space of info, each rounded up
// so that the next one starts aligned.
memory_layout lay_out(const cell_space* info) {
    size_t across = static_cast<size_t>(count_tiles(info->space_width, TILE_WIDTH));
    size_t down = static_cast<size_t>(count_tiles(info->space_height, TILE_HEIGHT));
    size_t tiles = across * down;
    return {round_up(COMPACT_TABLE_SIZE), round_up(tiles), round_up(tiles * sizeof(tile_box)),
            round_up(tiles * TILE_HEIGHT * sizeof(tile_span)), round_up(tiles * TILE_HEIGHT * sizeof(uint64_t)),
            round_up(tiles), round_up(down * sizeof(tile_row_changes)),
            round_up(across * sizeof(int32_t)), round_up(tiles * sizeof(tile_history)),
            round_up(tiles * sizeof(tile_replay_times)), round_up(tiles * sizeof(uint64_t))};
}

}  // namespace

size_t count_step_memory_bytes(const cell_space* info) {
    memory_layout l = lay_out(info);
    return ALIGNMENT + l.table + l.changed + 2 * l.boxes + 2 * l.spans + 2 * l.masks + 2 * l.taken_whole + 2 * l.rows +
           l.columns + l.history + l.times + 2 * l.replayed;
}

void set_up_step_memory(const cell_space* info, step_memory* memory, void* storage) {
    uintptr_t start = reinterpret_cast<uintptr_t>(storage);
    uint8_t* bytes = static_cast<uint8_t*>(storage) + (ALIGNMENT - start % ALIGNMENT) % ALIGNMENT;
    memory_layout l = lay_out(info);
    memory->tiles_across = count_tiles(info->space_width, TILE_WIDTH);
    memory->tiles_down = count_tiles(info->space_height, TILE_HEIGHT);
    memory->parity = 0;
    memory->rule_bytes = bytes;
    memory->changed = bytes + l.table;
    uint8_t* boxes = memory->changed + l.changed;
    memory->boxes[0] = reinterpret_cast<tile_box*>(boxes);
    memory->boxes[1] = reinterpret_cast<tile_box*>(boxes + l.boxes);
    uint8_t* spans = boxes + 2 * l.boxes;
    memory->spans[0] = reinterpret_cast<tile_span*>(spans);
    memory->spans[1] = reinterpret_cast<tile_span*>(spans + l.spans);
    uint8_t* masks = spans + 2 * l.spans;
    memory->masks[0] = reinterpret_cast<uint64_t*>(masks);
    memory->masks[1] = reinterpret_cast<uint64_t*>(masks + l.masks);
    uint8_t* taken_whole = masks + 2 * l.masks;
    memory->taken_whole[0] = taken_whole;
    memory->taken_whole[1] = taken_whole + l.taken_whole;
    uint8_t* rows = taken_whole + 2 * l.taken_whole;
    memory->row_changes[0] = reinterpret_cast<tile_row_changes*>(rows);
    memory->row_changes[1] = reinterpret_cast<tile_row_changes*>(rows + l.rows);
    memory->dirty_columns = reinterpret_cast<int32_t*>(rows + 2 * l.rows);
    uint8_t* history = rows + 2 * l.rows + l.columns;
    memory->history = reinterpret_cast<tile_history*>(history);
    memory->replay_times = reinterpret_cast<tile_replay_times*>(history + l.history);
    memory->replayed[0] = reinterpret_cast<uint64_t*>(history + l.history + l.times);
    memory->replayed[1] = reinterpret_cast<uint64_t*>(history + l.history + l.times + l.replayed);
    // Clear, so that nothing reads undefined bytes; a fresh step rewrites all.
    std::memset(bytes, 0,
                l.table + l.changed + 2 * l.boxes + 2 * l.spans + 2 * l.masks + 2 * l.taken_whole + 2 * l.rows);
    std::memset(history, 0, l.history + l.times + 2 * l.replayed);
    memory->generation = 0;
    memory->history_from = 0;
    forget_step_memory(memory);
}

void forget_step_memory(step_memory* memory) {
    memory->fresh = 1;
    memory->changed_tiles = static_cast<int64_t>(memory->tiles_across) * memory->tiles_down;
}
