// The transition step on its own: the torus neighbours at every edge and
// corner of spaces of many shapes (against an oracle that wraps with a
// remainder), the 1 x 1 space and the exchange of the planes (what it
// draws is in test_step_drawing.cpp). Every case runs on the portable path
// and, where the processor has it, on the AVX2 path. Also the arrays that
// a space cannot have.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/ending_engine.h"
#include "space/cell_space.h"
#include "rules/rule_table.h"
#include "space/cell_space.h"
#include "space/byte_rows.h"
#include "space/step_tiles.h"
#include "support/bare_space.h"
#include "support/step_paths.h"

namespace {

std::vector<int32_t> make_random_table(std::mt19937* random) {
    std::vector<int32_t> table(NUM_SITUATIONS);
    for (int32_t& entry : table) entry = static_cast<int32_t>((*random)() % 9);
    return table;
}


// The next generation by the neighbour table, wrapping with a remainder.
std::vector<cell_state> step_by_oracle(const std::vector<cell_state>& plane, int32_t width, int32_t height,
                                    const std::vector<int32_t>& table) {
    std::vector<cell_state> next(plane.size());
    auto at = [&](int32_t x, int32_t y) {
        return plane[((y % height + height) % height) * width + (x % width + width) % width];
    };
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            next[y * width + x] =
                static_cast<cell_state>(table[situation_index(at(x, y), at(x, y - 1), at(x + 1, y), at(x, y + 1), at(x - 1, y))]);
        }
    }
    return next;
}

struct shape {
    int32_t width, height;
};

// 1-wide, 1-high and 2-wide spaces, sizes below, at and past a vector or a
// tile, several tiles with a partial last one.
const shape SHAPES[] = {{1, 1},  {1, 7},  {7, 1},   {2, 5},   {5, 2},   {2, 2},  {3, 3},
                        {9, 4},  {10, 3}, {17, 5},  {63, 3},  {64, 17}, {65, 2}, {66, 16},
                        {130, 33}, {200, 1}, {1, 40}, {2, 70}};

TEST(StepNeighbours, EveryCellSeesItsTorusNeighboursOnEveryPath) {
    std::mt19937 random(4242);
    for (step_path path : get_available_paths()) {
        for (const shape& s : SHAPES) {
            SCOPED_TRACE("path " + std::to_string(path) + ", " + std::to_string(s.width) + " x " +
                         std::to_string(s.height));
            std::vector<int32_t> table = make_random_table(&random);
            cell_space info = make_bare_space_info(s.width, s.height);
            size_t plane = static_cast<size_t>(s.width) * s.height;
            std::vector<cell_state> cells(2 * plane);
            for (size_t i = 0; i < plane; ++i) cells[i] = static_cast<cell_state>(random() % 9);
            std::vector<cell_state> before(cells.begin(), cells.begin() + plane);
            owned_memory owned = make_memory(&info);
            step_generation_on_path(&info, cells.data(), table.data(), &owned.memory, path);
            std::vector<cell_state> expected = step_by_oracle(before, s.width, s.height, table);
            std::vector<cell_state> got(cells.begin() + info.current_plane,
                                     cells.begin() + info.current_plane + plane);
            EXPECT_EQ(got, expected);
        }
    }
}

// A single 1 in an empty space, and a table that tells in which direction
// a cell saw it: 2 from the top, 3 from the right, 4 from the bottom, 5
// from the left. The corners name the cells across both edges.
TEST(StepNeighbours, CornerCellsReachAcrossBothEdges) {
    std::vector<int32_t> table(NUM_SITUATIONS, 0);
    table[situation_index(0, 1, 0, 0, 0)] = 2;
    table[situation_index(0, 0, 1, 0, 0)] = 3;
    table[situation_index(0, 0, 0, 1, 0)] = 4;
    table[situation_index(0, 0, 0, 0, 1)] = 5;
    const int32_t w = 70, h = 20;  // two tile columns, two tile rows
    struct corner {
        int32_t x, y;
    };
    for (step_path path : get_available_paths()) {
        for (corner c : {corner{0, 0}, corner{w - 1, 0}, corner{0, h - 1}, corner{w - 1, h - 1}}) {
            cell_space info = make_bare_space_info(w, h);
            std::vector<cell_state> cells(2 * w * h, 0);
            cells[c.y * w + c.x] = 1;
            owned_memory owned = make_memory(&info);
            step_generation_on_path(&info, cells.data(), table.data(), &owned.memory, path);
            const cell_state* now = cells.data() + info.current_plane;
            auto state = [&](int32_t x, int32_t y) { return now[((y + h) % h) * w + (x + w) % w]; };
            EXPECT_EQ(state(c.x, c.y + 1), 2);  // below it, it is the top neighbour
            EXPECT_EQ(state(c.x - 1, c.y), 3);  // left of it, it is the right neighbour
            EXPECT_EQ(state(c.x, c.y - 1), 4);
            EXPECT_EQ(state(c.x + 1, c.y), 5);
            EXPECT_EQ(state(c.x, c.y), 0);
        }
    }
}

TEST(StepNeighbours, OneCellSpaceIsItsOwnFourNeighbours) {
    std::vector<int32_t> table(NUM_SITUATIONS, 0);
    for (int32_t s = 0; s < NUM_STATES; ++s) table[situation_index(s, s, s, s, s)] = (s + 4) % 9;
    for (step_path path : get_available_paths()) {
        for (int32_t s = 0; s < NUM_STATES; ++s) {
            cell_space info = make_bare_space_info(1, 1);
            std::vector<cell_state> cells{static_cast<cell_state>(s), 7};
            owned_memory owned = make_memory(&info);
            step_generation_on_path(&info, cells.data(), table.data(), &owned.memory, path);
            EXPECT_EQ(cells[1], (s + 4) % 9);
            EXPECT_EQ(cells[0], s);  // the previous generation stays
        }
    }
}

TEST(StepPlanes, PlanesAreExchangedAndThePreviousGenerationKept) {
    std::mt19937 random(99);
    std::vector<int32_t> table = make_random_table(&random);
    const int32_t w = 33, h = 21;
    cell_space info = make_bare_space_info(w, h);
    std::vector<cell_state> cells(2 * w * h);
    for (int32_t i = 0; i < w * h; ++i) cells[i] = static_cast<cell_state>(random() % 9);
    owned_memory owned = make_memory(&info);
    for (int generation = 1; generation <= 5; ++generation) {
        std::vector<cell_state> before(cells.begin() + info.current_plane,
                                    cells.begin() + info.current_plane + w * h);
        step_generation(&info, cells.data(), table.data(), &owned.memory);
        EXPECT_EQ(info.current_plane, generation % 2 == 1 ? w * h : 0);
        EXPECT_EQ(info.next_plane, generation % 2 == 1 ? 0 : w * h);
        std::vector<cell_state> previous(cells.begin() + info.next_plane,
                                      cells.begin() + info.next_plane + w * h);
        EXPECT_EQ(previous, before);
    }
}

}  // namespace

namespace {

// Allocates the arrays of a width x height space, within an address space
// limit of limit_bytes when it is not 0; ends with 0 when they were had.
[[noreturn]] void allocate_space(int32_t width, int32_t height, rlim_t limit_bytes) {
    if (limit_bytes != 0) {
        struct rlimit limit;
        limit.rlim_cur = limit_bytes;
        limit.rlim_max = limit_bytes;
        setrlimit(RLIMIT_AS, &limit);
    }
    cell_space info = make_bare_space_info(width, height);
    cell_state* cells = nullptr;
    int32_t* ring_marks = nullptr;
    step_memory memory;
    allocate_cell_arrays(&info, &cells, &ring_marks, &memory);
    std::exit(info.current_plane == 0 && info.next_plane == int64_t{width} * height && cells && ring_marks ? 0 : 2);
}

TEST(CellArrays, SpacesThatCannotBeHadEndWithOneMessage) {
    EXPECT_EXIT(allocate_space(200, 100, 0), testing::ExitedWithCode(0), "");
    // Planes whose element indices do not fit 32 bits, and memory refused.
    EXPECT_EXIT(allocate_space(100000, 100000, 0), testing::ExitedWithCode(1),
                "^Not enough memory for a space of 100000 x 100000 cells\\.\n$");
    EXPECT_EXIT(allocate_space(46341, 23171, 0), testing::ExitedWithCode(1),
                "^Not enough memory for a space of 46341 x 23171 cells\\.\n$");
#ifndef KESSARIN_SANITIZED  // the sanitizers reserve far more address space than any such limit
    EXPECT_EXIT(allocate_space(8000, 8000, rlim_t{256} << 20), testing::ExitedWithCode(1),
                "^Not enough memory for a space of 8000 x 8000 cells\\.\n$");
#endif
}

}  // namespace
