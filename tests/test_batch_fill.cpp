// The random fill of --random against values worked out by hand from
// SplitMix64 as it is defined (64-bit wrap-around arithmetic), and where
// the filled region lies; and the same soup from the command line.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "space/random_fill.h"
#include "support/bare_space.h"
#include "support/batch_runs.h"

namespace {

TEST(BatchRandomFill, SplitMix64GivesItsKnownOutputs) {
    struct sequence {
        uint64_t seed;
        uint64_t outputs[3];
    };
    const sequence sequences[] = {
        {0, {0xe220a8397b1dcdafull, 0x6e789e6aa1b965f4ull, 0x06c45d188009454full}},
        {1, {0x910a2dec89025cc1ull, 0xbeeb8da1658eec67ull, 0xf893a2eefb32555eull}},
        // The state wraps past 2^64 at the first step.
        {UINT64_MAX, {0xe4d971771b652c20ull, 0xe99ff867dbf682c9ull, 0x382ff84cb27281e9ull}},
    };
    for (const auto& s : sequences) {
        uint64_t state = s.seed;
        for (uint64_t expected : s.outputs) EXPECT_EQ(next_splitmix64(&state), expected) << "seed " << s.seed;
    }
}

TEST(BatchRandomFill, ThresholdIsTheDensityTimes2To53Truncated) {
    EXPECT_EQ(find_fill_threshold(0.0), 0u);
    EXPECT_EQ(find_fill_threshold(0.5), 1ull << 52);
    EXPECT_EQ(find_fill_threshold(0.1), 900719925474099ull);  // 0.1 x 2^53 = 900719925474099.2
    EXPECT_EQ(find_fill_threshold(1.0), 1ull << 53);          // every z >> 11 is below it
}

struct fill_case {
    const char* what;
    int32_t width, height, region_width, region_height;
    double density;
    uint64_t seed;
    std::vector<std::string> rows;  // the current plane, a digit a cell
};

TEST(BatchRandomFill, RegionCellsTakeTheOutputsInRowOrder) {
    const fill_case cases[] = {
        // z of seed 1: 0x910a..., 0xbeeb..., 0xf893... have their top bit set
        // and stay 0 at density 0.5; the 4th (low bits 3) and 5th (low bits 1)
        // have it clear: 1 + 3 and 1 + 1.
        {"a 4 x 2 region at column 1, row 0", 6, 3, 4, 2, 0.5, 1, {"000040", "020000", "000000"}},
        {"a 3 x 3 region at column 1, row 0", 5, 4, 3, 3, 0.3, 12345, {"01660", "03000", "03000", "00000"}},
        // Density 1: every cell nonzero; its state is 1 + the low three bits.
        {"the whole space at density 1", 3, 1, 3, 1, 1.0, 0, {"858"}},
        {"density 0 leaves everything empty", 4, 2, 4, 2, 0.0, 7, {"0000", "0000"}},
    };
    for (const auto& c : cases) {
        cell_space info = make_bare_space_info(c.width, c.height);
        std::vector<cell_state> cells(2 * static_cast<size_t>(c.width * c.height), 9);
        info.cells = cells.data();
        ASSERT_TRUE(fill_random_region(&info, c.region_width, c.region_height, c.density, c.seed, nullptr));
        for (int32_t y = 0; y < c.height; ++y) {
            std::string row;
            for (int32_t x = 0; x < c.width; ++x) row += static_cast<char>('0' + cells[static_cast<size_t>(y * c.width + x)]);
            EXPECT_EQ(row, c.rows[static_cast<size_t>(y)]) << c.what << ", row " << y;
        }
        for (size_t i = static_cast<size_t>(c.width * c.height); i < cells.size(); ++i) {
            ASSERT_EQ(cells[i], 0) << c.what << ": the other plane is cleared";
        }
    }
}

TEST(BatchRandomFill, TheCommandLineGivesTheSameSoup) {
    scratch_folder folder;
    write_file(folder.file("rules"), "# nothing defined\n");
    program_result result = run_batch_tool({"-r", "rules", "--random", "0.5", "--seed", "1", "-s", "6x3", "--region",
                                            "4x2", "-n", "0", "--save", "g%d.img"},
                                           folder.path);
    ASSERT_EQ(result.exit_status, 0) << result.error;
    EXPECT_EQ(read_file(folder.file("g0.img")), "    4 \n 2    \n      \n");
    // The default seed is 1 and the default region the whole space.
    program_result defaults = run_batch_tool({"-r", "rules", "--random", "0.5", "-s", "3x2", "-n", "0", "--save",
                                              "d%d.img"},
                                             folder.path);
    ASSERT_EQ(defaults.exit_status, 0) << defaults.error;
    // Outputs 4 to 6 of seed 1 fill the second row: states 4, 2 and 0.
    EXPECT_EQ(read_file(folder.file("d0.img")), "   \n42 \n");
}

}  // namespace
