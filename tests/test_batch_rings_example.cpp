// The rings example (examples/rings/) keeps what its notes promise, run by
// the batch tool as a person runs it: one ring group at generation 0, at
// least four ring groups at some generation within the first
// RINGS_WITHIN generations, the rings whole (each ring group is the
// marked cells of ring highlighting, so ring_cells is at least four a
// group, the smallest ring being a block of 2 x 2); and the census of
// rings by size counts the same groups, the rings of twelve cells among
// them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/batch_runs.h"

namespace {

// The generation by which the notes promise four rings or more.
constexpr int RINGS_WITHIN = 100;

struct ring_sample {
    int64_t generation, rings, ring_cells;
};

// The samples of every generation of the example's first generations.
std::vector<ring_sample> run_example(const scratch_folder& folder, int generations) {
    program_result result = run_batch_tool({"-q", "-r", example_file("rings/rules"), "-i",
                                            example_file("rings/pattern.img"), "-n", std::to_string(generations),
                                            "--rings", "--stats", "s.csv"},
                                           folder.path);
    EXPECT_EQ(result.exit_status, 0) << result.error;
    std::vector<std::string> lines = split_lines(read_file(folder.file("s.csv")));
    std::vector<ring_sample> samples;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::vector<int64_t> row;
        size_t start = 0;
        for (size_t comma = lines[i].find(','); ; comma = lines[i].find(',', start)) {
            row.push_back(std::stoll(lines[i].substr(start, comma - start)));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        samples.push_back({row.front(), row[row.size() - 2], row.back()});
    }
    return samples;
}

TEST(RingsExample, OneRingBecomesAtLeastFourWithinTheGenerationsOfItsNotes) {
    scratch_folder folder;
    const std::vector<ring_sample> samples = run_example(folder, RINGS_WITHIN);
    ASSERT_EQ(samples.size(), static_cast<size_t>(RINGS_WITHIN) + 1);
    EXPECT_EQ(samples[0].rings, 1);
    int64_t most = 0;
    for (const ring_sample& s : samples) {
        EXPECT_GE(s.ring_cells, 4 * s.rings) << "generation " << s.generation;
        most = std::max(most, s.rings);
    }
    EXPECT_GE(most, 4);
}

// The census's rows (generation,size,count) summed by generation.
struct census_totals {
    int64_t groups = 0, cells = 0, of_twelve = 0;
};

TEST(RingsExample, TheCensusCountsTheSameRingsByTheirSizes) {
    scratch_folder folder;
    program_result result = run_batch_tool({"-q", "-r", example_file("rings/rules"), "-i",
                                            example_file("rings/pattern.img"), "-n", std::to_string(RINGS_WITHIN),
                                            "--rings", "--stats", "s.csv", "--census", "c.csv"},
                                           folder.path);
    ASSERT_EQ(result.exit_status, 0) << result.error;
    std::vector<std::string> lines = split_lines(read_file(folder.file("c.csv")));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "generation,size,count");
    std::vector<census_totals> totals(RINGS_WITHIN + 1);
    for (size_t i = 1; i < lines.size(); ++i) {
        int64_t generation = 0, size = 0, count = 0;
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "%ld,%ld,%ld", &generation, &size, &count), 3) << lines[i];
        census_totals& t = totals.at(static_cast<size_t>(generation));
        t.groups += count;
        t.cells += size * count;
        if (size == 12) t.of_twelve += count;
    }
    bool twelve = false;
    for (const ring_sample& s : run_example(folder, RINGS_WITHIN)) {
        const census_totals& t = totals.at(static_cast<size_t>(s.generation));
        EXPECT_EQ(t.groups, s.rings) << "generation " << s.generation;
        EXPECT_EQ(t.cells, s.ring_cells) << "generation " << s.generation;
        twelve = twelve || t.of_twelve >= 4;
    }
    EXPECT_TRUE(twelve) << "never four rings of twelve cells";
}

}  // namespace
