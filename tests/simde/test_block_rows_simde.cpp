// The graphics kit's AVX-512 kernel of GrDrawBlocks, built on SIMDe so
// that it runs on any processor, against the portable kernel: blocks of 1
// to 8 pixels, one pixel row and several, counts around the kernels'
// chunks (16, 32 and 64 blocks), values of every state and beyond (their
// low four bits choose the colour), with and without previous values and
// a skipped value. The
// values, the previous values and the pixels end at guard pages, so a
// lane that reads or writes past the row stops the test. The processor's
// own AVX-512 and AVX2 kernels take the same cases where it has them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "avx512_on_simde_loops.h"
#include "guarded_array.h"
#include "rules/rule_table.h"

namespace {

using block_value = std::remove_const_t<std::remove_pointer_t<decltype(grx_block_row::values)>>;
using skipped_value = decltype(grx_block_row::skipped);
using block_kernel = void (*)(const grx_block_row*, int32_t*, int32_t*);

std::vector<std::pair<std::string, block_kernel>> kernels_under_test() {
    std::vector<std::pair<std::string, block_kernel>> kernels = {{"AVX-512 on SIMDe", draw_block_row_avx512_simde}};
    if (kit_has_avx512()) kernels.emplace_back("AVX-512", draw_block_row_avx512);
    if (kit_has_avx2()) kernels.emplace_back("AVX2", draw_block_row_avx2);
    return kernels;
}

struct row_shape {
    int32_t size, rows, count;
};

// Every block size with one pixel row and with all of its rows, and a
// row between for the larger ones; every count around a chunk or two.
std::vector<row_shape> row_shapes() {
    std::vector<row_shape> shapes;
    for (int32_t size = 1; size <= 8; ++size) {
        std::vector<int32_t> rows = {1};
        if (size > 1) rows.push_back(size);
        if (size > 2) rows.push_back(size / 2 + 1);
        for (int32_t r : rows) {
            for (int32_t count : {1, 2, 3, 7, 15, 16, 17, 31, 32, 33, 47, 48, 49, 63, 64, 65, 100, 127, 128, 129}) {
                shapes.push_back({size, r, count});
            }
        }
    }
    return shapes;
}

// The pixels of a row of blocks, stride apart with a gap of pixels that
// no block covers after each row, the last row ending at a guard page;
// painted with a pattern that no colour of the lookup has.
struct pixel_rows {
    int64_t stride;
    guarded_values<uint8_t> pixels;

    explicit pixel_rows(const row_shape& s)
        : stride(static_cast<int64_t>(s.count) * s.size + 3),
          pixels(static_cast<size_t>((s.rows - 1) * stride + static_cast<int64_t>(s.count) * s.size)) {
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i % 61);
    }
};

TEST(AvxOnSimdeBlockRows, EveryKernelDrawsWhatThePortableOneDraws) {
    uint8_t lookup[GR_BLOCK_COLORS];
    for (int k = 0; k < GR_BLOCK_COLORS; ++k) lookup[k] = static_cast<uint8_t>(100 + 9 * k);
    std::mt19937 random(5772);
    for (const auto& [name, kernel] : kernels_under_test()) {
        for (const row_shape& s : row_shapes()) {
            guarded_values<block_value> values(s.count), previous(s.count);
            // States 0 to 8 half of the time, and values beyond them up to
            // 255, whose high bits the colour must not see; a previous
            // value the same half of the time.
            for (int32_t i = 0; i < s.count; ++i) {
                values[i] = static_cast<block_value>(random() % 2 == 0 ? random() % NUM_STATES : random() % 256);
                previous[i] = random() % 2 == 0 ? values[i] : static_cast<block_value>(random() % 9);
            }
            // -1 and 256: values that no block has, so none is skipped (a
            // kernel that took 256 to a byte would skip the zeros).
            for (skipped_value skipped : {-1, 0, 9, 255, 256}) {
                for (bool with_previous : {false, true}) {
                    SCOPED_TRACE(name + ", blocks of " + std::to_string(s.size) + ", " + std::to_string(s.rows) +
                                 " rows, " + std::to_string(s.count) + " blocks, skipping " +
                                 std::to_string(skipped) + (with_previous ? ", with previous values" : ""));
                    pixel_rows expected(s), drawn(s);
                    grx_block_row row{expected.pixels.data(), expected.stride, s.rows, s.size, s.count,
                                      values.data(), with_previous ? previous.data() : nullptr, skipped, lookup};
                    int32_t expected_first = -1, expected_last = -1, first = -1, last = -1;
                    draw_block_row_portable(&row, &expected_first, &expected_last);
                    row.pixels = drawn.pixels.data();
                    kernel(&row, &first, &last);
                    ASSERT_EQ(std::memcmp(expected.pixels.data(), drawn.pixels.data(), expected.pixels.size()), 0);
                    ASSERT_EQ(first, expected_first);
                    if (first >= 0) {
                        ASSERT_EQ(last, expected_last);
                    }
                }
            }
        }
    }
}

}  // namespace
