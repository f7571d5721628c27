// The checks of the step's records that the tests of the step share:
// after a step, every changed cell lies in what the step recorded (its
// tile's flag, box, row span and mask, and its tile row's columns), which
// the drawing, the counts and the plane hashes rely on, and a record said
// to be taken whole is whole. Header only: for tests, which link GoogleTest.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "space/cell_space.h"
#include "space/step_tiles.h"

// Checks that every tile whose record of either parity is said to be
// taken whole holds every row whole there: the step leaves such a record
// as it is when it takes the tile whole again, so one said whole that is
// not would hide changes from the next steps.
inline void expect_whole_records_whole(const cell_space& info, const step_memory& memory) {
    for (int32_t parity : {0, 1}) {
        for (int32_t ty = 0; ty < memory.tiles_down; ++ty) {
            for (int32_t tx = 0; tx < memory.tiles_across; ++tx) {
                const size_t tile = static_cast<size_t>(ty) * memory.tiles_across + tx;
                if (!memory.taken_whole[parity][tile]) continue;
                const int32_t w = end_of_tile_column(tx, info.space_width) - tx * TILE_WIDTH;
                const int32_t h = end_of_tile_row(ty, info.space_height) - begin_of_tile_row(ty);
                for (int32_t r = 0; r < h; ++r) {
                    const std::string where = "tile " + std::to_string(tx) + ", " + std::to_string(ty) + ", row " +
                                              std::to_string(r) + ", parity " + std::to_string(parity);
                    const tile_span span = memory.spans[parity][tile * TILE_HEIGHT + r];
                    ASSERT_EQ(span.x0, 0) << where;
                    ASSERT_EQ(span.x1, w) << where;
                    ASSERT_EQ(memory.masks[parity][tile * TILE_HEIGHT + r], mask_of_columns(0, w)) << where;
                }
            }
        }
    }
}

// Checks, after a step and before the planes are exchanged, that every
// cell that differs between the planes is in the step's records.
inline void expect_changes_recorded(const cell_space& info, const std::vector<cell_state>& cells,
                                    const step_memory& memory) {
    expect_whole_records_whole(info, memory);
    const tile_box* boxes = find_changed_boxes(&memory);
    const tile_span* spans = find_changed_row_spans(&memory);
    const tile_row_changes* rows = find_changed_rows(&memory);
    const uint64_t* masks = memory.masks[memory.parity];
    for (int32_t y = 0; y < info.space_height; ++y) {
        for (int32_t x = 0; x < info.space_width; ++x) {
            const size_t i = static_cast<size_t>(y) * info.space_width + x;
            if (cells[info.current_plane + i] == cells[info.next_plane + i]) continue;
            const int32_t tx = x / TILE_WIDTH, ty = y / TILE_HEIGHT, cx = x % TILE_WIDTH, cy = y % TILE_HEIGHT;
            const size_t tile = static_cast<size_t>(ty) * memory.tiles_across + tx;
            const tile_box box = boxes[tile];
            const tile_span span = spans[tile * TILE_HEIGHT + cy];
            const std::string where = "cell " + std::to_string(x) + ", " + std::to_string(y);
            ASSERT_TRUE(rows[ty].count > 0 && rows[ty].first <= tx && tx <= rows[ty].last) << where;
            ASSERT_EQ(memory.changed[tile], 1) << where;
            ASSERT_TRUE(box.x0 <= cx && cx < box.x1 && box.y0 <= cy && cy < box.y1) << where;
            ASSERT_TRUE(span.x0 <= cx && cx < span.x1) << where;
            ASSERT_TRUE(masks[tile * TILE_HEIGHT + cy] >> cx & 1) << where;
        }
    }
}
