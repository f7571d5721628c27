// The step memory seeded from a first generation: the nonzero cells of the
// current plane taken as the last step's changes, so that the first step
// computes only the cells beside them instead of the whole space (which
// would also have the system hand out every page of the next plane).
//
// This is exact where the next plane is all 0 and the table keeps a cell
// whose neighbourhood is all 0 at 0: a cell with no nonzero cell in its
// neighbourhood then gets 0, which the next plane holds already, and every
// other cell is computed, as after any step. The step's own rule: a cell
// outside the neighbourhood of every recorded change holds its next state
// in the next plane.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "rules/rule_table.h"
#include "space/step_memory.h"
#include "space/step_pass.h"
#include "space/step_tiles.h"

namespace {

// Cells looked at together for any nonzero one: a plain loop over them
// that the compiler turns into vector code.
constexpr int32_t CHUNK_CELLS = 64;

// The first k in [0, count) with row[k] != 0, or count.
int32_t find_first_nonzero(const cell_state* row, int32_t count) {
    int32_t k = 0;
    for (; k + CHUNK_CELLS <= count; k += CHUNK_CELLS) {
        int32_t any = 0;
        for (int32_t j = 0; j < CHUNK_CELLS; ++j) any |= row[k + j];
        if (any != 0) break;
    }
    while (k < count && row[k] == 0) ++k;
    return k;
}

// One past the last k in [0, count) with row[k] != 0, or 0.
int32_t find_last_nonzero(const cell_state* row, int32_t count) {
    int32_t k = count;
    for (; k >= CHUNK_CELLS; k -= CHUNK_CELLS) {
        int32_t any = 0;
        for (int32_t j = 1; j <= CHUNK_CELLS; ++j) any |= row[k - j];
        if (any != 0) break;
    }
    while (k > 0 && row[k - 1] == 0) --k;
    return k;
}

// Records the nonzero cells of tile row ty as changes: for each of its
// rows, the columns from its first nonzero cell to its last, cut at the
// tile edges (a span may hold cells that are 0; it never misses one that
// is not), and the same columns in the row's mask. Returns the changed
// tiles.
int32_t seed_tile_row(const cell_space* info, const cell_state* plane, step_memory* memory, int32_t ty) {
    const int32_t width = info->space_width;
    const int32_t across = memory->tiles_across;
    const int32_t y0 = begin_of_tile_row(ty);
    const int32_t h = end_of_tile_row(ty, info->space_height) - y0;
    tile_box* boxes = memory->boxes[memory->parity] + static_cast<size_t>(ty) * across;
    tile_span* spans = memory->spans[memory->parity] + static_cast<size_t>(ty) * across * TILE_HEIGHT;
    uint64_t* masks = memory->masks[memory->parity] + static_cast<size_t>(ty) * across * TILE_HEIGHT;
    tile_row_changes changes{0, across, -1};
    for (int32_t r = 0; r < h; ++r) {
        const cell_state* row = plane + static_cast<ptrdiff_t>(y0 + r) * width;
        int32_t x0 = find_first_nonzero(row, width);
        if (x0 == width) continue;
        int32_t x1 = find_last_nonzero(row, width);
        for (int32_t tx = x0 / TILE_WIDTH; tx <= (x1 - 1) / TILE_WIDTH; ++tx) {
            tile_box& box = boxes[tx];
            tile_span* own = spans + static_cast<size_t>(tx) * TILE_HEIGHT;
            if (box.x0 >= box.x1) {  // the tile's first change: its rows start empty
                for (int32_t k = 0; k < TILE_HEIGHT; ++k) {
                    own[k] = tile_span{0, 0};
                    masks[static_cast<size_t>(tx) * TILE_HEIGHT + k] = 0;
                }
                box = tile_box{TILE_WIDTH, 0, static_cast<uint8_t>(r), 0};
                changes.count += 1;
                changes.first = tx < changes.first ? tx : changes.first;
                changes.last = tx > changes.last ? tx : changes.last;
                memory->changed[static_cast<size_t>(ty) * across + tx] = 1;
                memory->taken_whole[memory->parity][static_cast<size_t>(ty) * across + tx] = 0;
            }
            const int32_t left = tx * TILE_WIDTH;
            int32_t a = (x0 > left ? x0 : left) - left;
            int32_t b = (x1 < end_of_tile_column(tx, width) ? x1 : end_of_tile_column(tx, width)) - left;
            own[r] = tile_span{static_cast<uint8_t>(a), static_cast<uint8_t>(b)};
            masks[static_cast<size_t>(tx) * TILE_HEIGHT + r] = mask_of_columns(a, b);
            box.x0 = static_cast<uint8_t>(a < box.x0 ? a : box.x0);
            box.x1 = static_cast<uint8_t>(b > box.x1 ? b : box.x1);
            box.y1 = static_cast<uint8_t>(r + 1);
        }
    }
    memory->row_changes[memory->parity][ty] = changes;
    return changes.count;
}

}  // namespace

void seed_step_memory(const cell_space* info, const cell_state* cells, const int32_t* rule_table,
                      step_memory* memory) {
    if (rule_table[situation_index(0, 0, 0, 0, 0)] != 0) {
        forget_step_memory(memory);  // 0 turns into something: every cell must be computed
        return;
    }
    const size_t tiles = static_cast<size_t>(memory->tiles_across) * memory->tiles_down;
    std::memset(memory->changed, 0, tiles);
    std::memset(memory->boxes[memory->parity], 0, tiles * sizeof(tile_box));
    int64_t changed_tiles = 0;
    for (int32_t ty = 0; ty < memory->tiles_down; ++ty)
        changed_tiles += seed_tile_row(info, cells + info->current_plane, memory, ty);
    copy_rule_bytes(memory, rule_table);
    memory->fresh = 0;
    memory->changed_tiles = changed_tiles;
    memory->history_from = memory->generation + 1;  // the seeded changes have no lists
}
