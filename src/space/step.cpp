// The transition step: compute every cell that can change, record which
// tiles changed, exchange the planes. Drawing the changed cells is the
// display's business (display/step_drawing.cpp), between the two.
//
// The space is cut into tiles (step_tiles.h). A tile is computed when it
// or one of its four neighbour tiles on the torus changed in the last step;
// any other tile is left alone, because every cell of it saw the same
// situation in the two generations before and so keeps its state, and the
// plane at next_plane already holds exactly that state there (it is the
// generation before, equal to the current one in such a tile). The first
// step after the step memory was set up or forgotten computes every tile.
// The dirty tiles of each band are computed by the loops of step_rows.h;
// the step then looks for which of them changed.
#include <cstddef>
#include <cstdint>

#include "system/console.h"
#include "space/cell_space.h"
#include "space/step_tiles.h"
#include "space/step_rows.h"
#include "space/torus.h"

namespace {

// Planes from this size on are written past the caches: the two planes
// together are larger than the last cache level of the machines measured
// (48 MiB), so the next plane is read back from memory in any case, and
// streaming saves reading each of its lines before writing it.
constexpr int64_t STREAMING_PLANE_CELLS = int64_t{8} << 20;  // 32 MiB a plane

// Copies the completed table into the memory, one byte an entry, and
// clears the padding behind it that the vector loop may read.
void copy_rule_bytes(step_memory* memory, const int32_t* rule_table) {
    for (int i = 0; i < NUM_SITUATIONS; ++i) memory->rule_bytes[i] = static_cast<uint8_t>(rule_table[i]);
    for (int i = NUM_SITUATIONS; i < COMPACT_TABLE_SIZE; ++i) memory->rule_bytes[i] = 0;
}

// A tile is dirty when it or a neighbour tile on the torus changed: its
// cells' neighbours all lie in these five tiles. In a fresh memory every
// tile is dirty.
void mark_dirty_tiles(step_memory* memory) {
    int32_t across = memory->tiles_across;
    int32_t down = memory->tiles_down;
    const uint8_t* changed = memory->changed;
    for (int32_t ty = 0; ty < down; ++ty) {
        uint8_t* dirty = memory->dirty + static_cast<size_t>(ty) * across;
        if (memory->fresh) {
            for (int32_t tx = 0; tx < across; ++tx) dirty[tx] = 1;
            continue;
        }
        const uint8_t* here = changed + static_cast<size_t>(ty) * across;
        const uint8_t* above = changed + static_cast<size_t>(wrap_before(ty, down)) * across;
        const uint8_t* below = changed + static_cast<size_t>(wrap_after(ty, down)) * across;
        for (int32_t tx = 0; tx < across; ++tx) {
            int32_t left = wrap_before(tx, across);
            int32_t right = wrap_after(tx, across);
            dirty[tx] = here[tx] | above[tx] | below[tx] | here[left] | here[right];
        }
    }
}

// Lists in columns the tile columns of band ty whose flag in flags is set;
// returns how many.
int32_t list_columns(const step_memory* memory, const uint8_t* flags, int32_t ty) {
    const uint8_t* band = flags + static_cast<size_t>(ty) * memory->tiles_across;
    int32_t count = 0;
    for (int32_t tx = 0; tx < memory->tiles_across; ++tx) {
        if (band[tx]) memory->dirty_columns[count++] = tx;
    }
    return count;
}

// Records in changed which of the count tiles listed in columns, in band
// ty, changed: row by row, a tile's search ends at its first difference,
// which in a busy tile is found at once.
void find_changed_tiles(const space_info* info, const int32_t* current, const int32_t* next,
                        step_memory* memory, int32_t ty, int32_t count, step_path path) {
    int32_t width = info->space_width;
    uint8_t* changed = memory->changed + static_cast<size_t>(ty) * memory->tiles_across;
    for (int32_t i = 0; i < count; ++i) {
        int32_t x0 = memory->dirty_columns[i] * TILE_WIDTH;
        int32_t cells = end_of_tile_column(memory->dirty_columns[i], width) - x0;
        int32_t difference = 0;
        for (int32_t y = begin_of_tile_row(ty); difference == 0 && y < end_of_tile_row(ty, info->space_height); ++y) {
            ptrdiff_t at = static_cast<ptrdiff_t>(y) * width + x0;
            difference = path == STEP_PATH_AVX2 ? differs_avx2(current + at, next + at, cells)
                                                : differs_portable(current + at, next + at, cells);
        }
        changed[memory->dirty_columns[i]] = difference != 0;
    }
}

// Computes the dirty tiles and records in changed which of them changed.
void compute_tiles(const space_info* info, const int32_t* current, int32_t* next,
                   step_memory* memory, step_path path) {
    int32_t streaming =
        static_cast<int64_t>(info->space_width) * info->space_height >= STREAMING_PLANE_CELLS;
    for (int32_t ty = 0; ty < memory->tiles_down; ++ty) {
        uint8_t* changed = memory->changed + static_cast<size_t>(ty) * memory->tiles_across;
        for (int32_t tx = 0; tx < memory->tiles_across; ++tx) changed[tx] = 0;
        int32_t count = list_columns(memory, memory->dirty, ty);
        if (count == 0) continue;
        step_band band{current, next, info->space_width, info->space_height, begin_of_tile_row(ty),
                       end_of_tile_row(ty, info->space_height), streaming, memory->rule_bytes};
        if (path == STEP_PATH_AVX2) {
            compute_band_tiles_avx2(&band, memory->dirty_columns, count);
        } else {
            compute_band_tiles_portable(&band, memory->dirty_columns, count);
        }
        if (streaming) finish_streaming();
        find_changed_tiles(info, current, next, memory, ty, count, path);
    }
}

}  // namespace

void compute_generation_on_path(const space_info* info, int32_t* cells, const int32_t* rule_table,
                                step_memory* memory, step_path path) {
    if (memory->tiles_across != count_tiles(info->space_width, TILE_WIDTH) ||
        memory->tiles_down != count_tiles(info->space_height, TILE_HEIGHT)) {
        // Only a caller that mixes up two runs gets here; its flags would
        // lie outside the storage.
        end_with_message("The step memory was set up for another space.\n");
    }
    if (path == STEP_PATH_AVX2 && !has_avx2()) path = STEP_PATH_PORTABLE;
    const int32_t* current = cells + info->current_plane;
    int32_t* next = cells + info->next_plane;
    if (memory->fresh) copy_rule_bytes(memory, rule_table);
    mark_dirty_tiles(memory);
    compute_tiles(info, current, next, memory, path);
    memory->fresh = 0;
}

step_path choose_step_path() {
    return has_avx2() ? STEP_PATH_AVX2 : STEP_PATH_PORTABLE;
}

void compute_generation(const space_info* info, int32_t* cells, const int32_t* rule_table,
                        step_memory* memory) {
    compute_generation_on_path(info, cells, rule_table, memory, choose_step_path());
}

void exchange_planes(space_info* info) {
    int32_t previous = info->current_plane;
    info->current_plane = info->next_plane;
    info->next_plane = previous;
}

void step_generation(space_info* info, int32_t* cells, const int32_t* rule_table, step_memory* memory) {
    compute_generation(info, cells, rule_table, memory);
    exchange_planes(info);
}
