// The census of --census: its rows against the group sizes of a flood
// fill of the ring marks of every saved generation, on fields of rectangle
// outlines (many rings of many sizes, some across the torus's edges, some
// broken by touching), with the plot's census panel drawn; and the panel's
// plan: the most common group sizes over the run, at most eight, in rising
// order, the rest summed as "other", in a series that stays bounded
// however many samples it is given.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "batch/census_plot.h"
#include "space/ring_marks.h"
#include "support/bare_space.h"
#include "support/batch_runs.h"

namespace {

using census_map = std::map<int64_t, int64_t>;  // size: groups

// The census of the ring marks of a saved image of width x height cells,
// by a flood fill of four-neighbour steps on the torus.
census_map count_census_by_flood(const std::string& image, int32_t width, int32_t height) {
    std::vector<cell_state> cells;
    for (char c : image) {
        if (c != '\n') cells.push_back(static_cast<cell_state>(c == ' ' || c == '0' ? 0 : c - '0'));
    }
    cell_space info = make_bare_space_info(width, height);
    cells.resize(2 * cells.size(), 0);
    std::vector<int32_t> marks(cells.size(), 0);
    compute_ring_marks(&info, cells.data(), marks.data());
    std::vector<char> seen(cells.size() / 2, 0);
    census_map census;
    for (int32_t start = 0; start < width * height; ++start) {
        if (marks[static_cast<size_t>(start)] != RING_MARK || seen[static_cast<size_t>(start)]) continue;
        int64_t size = 0;
        std::vector<int32_t> stack(1, start);
        seen[static_cast<size_t>(start)] = 1;
        while (!stack.empty()) {
            const int32_t cell = stack.back(), x = cell % width, y = cell / width;
            stack.pop_back();
            ++size;
            const int32_t next[4] = {y * width + (x + 1) % width, y * width + (x + width - 1) % width,
                                     ((y + 1) % height) * width + x, ((y + height - 1) % height) * width + x};
            for (int32_t n : next) {
                if (marks[static_cast<size_t>(n)] == RING_MARK && !seen[static_cast<size_t>(n)]) {
                    seen[static_cast<size_t>(n)] = 1;
                    stack.push_back(n);
                }
            }
        }
        ++census[size];
    }
    return census;
}

// A field of outlines of states 2 and 3 from seed, whole rows of text.
std::string make_outline_field(uint32_t seed, int32_t width, int32_t height) {
    auto pick = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    std::vector<char> grid(static_cast<size_t>(width * height), ' ');
    auto put = [&](int32_t x, int32_t y) {
        grid[static_cast<size_t>((y % height) * width + x % width)] = pick(3) == 0 ? '3' : '2';
    };
    for (int outline = 0; outline < 20; ++outline) {
        const int32_t left = static_cast<int32_t>(pick(width)), top = static_cast<int32_t>(pick(height));
        const int32_t w = 2 + static_cast<int32_t>(pick(9)), h = 2 + static_cast<int32_t>(pick(9));
        for (int32_t x = 0; x < w; ++x) put(left + x, top), put(left + x, top + h - 1);
        for (int32_t y = 0; y < h; ++y) put(left, top + y), put(left + w - 1, top + y);
    }
    std::string image;
    for (int32_t y = 0; y < height; ++y) image.append(grid.begin() + y * width, grid.begin() + (y + 1) * width) += '\n';
    return image;
}

TEST(BatchCensus, RowsEqualAFloodFillOfEverySample) {
    const int32_t width = 71, height = 43;
    size_t sizes_seen = 0;
    for (uint32_t seed : {7u, 99u, 2024u}) {
        scratch_folder folder;
        write_file(folder.file("field.img"), make_outline_field(seed, width, height));
        write_file(folder.file("rules"), "# nothing defined: the completion decides\n");
        program_result result = run_batch_tool({"-r", "rules", "-i", "field.img", "-s", "71x43", "-n", "4",
                                                "--census", "census.csv", "--save", "g%d.img", "--plot", "p.png"},
                                               folder.path);
        ASSERT_EQ(result.exit_status, 0) << result.error;
        std::vector<std::string> lines = split_lines(read_file(folder.file("census.csv")));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "generation,size,count");
        std::map<int64_t, census_map> rows;
        long long last_generation = -1, last_size = 0;
        for (size_t i = 1; i < lines.size(); ++i) {
            long long generation = 0, size = 0, count = 0;
            ASSERT_EQ(std::sscanf(lines[i].c_str(), "%lld,%lld,%lld", &generation, &size, &count), 3) << lines[i];
            EXPECT_TRUE(generation > last_generation || (generation == last_generation && size > last_size))
                << "rows out of order at " << lines[i];
            last_generation = generation;
            last_size = size;
            rows[generation][size] = count;
        }
        for (int64_t generation = 0; generation <= 4; ++generation) {
            const census_map expected = count_census_by_flood(
                read_file(folder.file("g" + std::to_string(generation) + ".img")), width, height);
            EXPECT_EQ(rows[generation], expected) << "seed " << seed << " generation " << generation;
            if (generation == 0) sizes_seen += expected.size();
        }
    }
    EXPECT_GE(sizes_seen, 6u) << "the fields hold too few ring sizes to test the census";
}

// A census of entries {size, groups}.
std::vector<ring_census_entry> census_of(std::initializer_list<ring_census_entry> entries) { return entries; }

TEST(CensusPanel, keeps_the_eight_most_common_sizes_in_rising_order_and_sums_the_rest) {
    census_series series;
    // Sizes 4 to 13, size s with 14 - s groups in every sample: 4 is the
    // most common, 12 and 13 the least.
    std::vector<ring_census_entry> census;
    for (int64_t size = 4; size <= 13; ++size) census.push_back({size, 14 - size});
    add_census_sample(&series, 0, 0, census, 0);
    add_census_sample(&series, 1, 10, census_of({{12, 5}, {40, 1}}), 1);
    // Over the run: 12 has 2 + 5 = 7 groups, 11 has 3, 13 has 1, 40 has 1.
    const std::vector<census_curve> curves = plan_census_curves(&series);
    ASSERT_EQ(curves.size(), 9u);
    const int64_t expected_sizes[] = {4, 5, 6, 7, 8, 9, 10, 12};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(curves[i].size, expected_sizes[i]);
    EXPECT_EQ(curves[0].name, "4 cells");
    EXPECT_EQ(curves[8].name, "other");
    EXPECT_EQ(curves[7].groups, (std::vector<double>{2, 5}));
    EXPECT_EQ(curves[8].groups, (std::vector<double>{3 + 1, 1}));  // 11 and 13, then 40
}

TEST(CensusPanel, has_no_other_curve_when_every_size_has_its_own) {
    census_series series;
    add_census_sample(&series, 0, 0, census_of({{32, 4}, {240, 1}}), 0);
    add_census_sample(&series, 1, 5, {}, 1);  // a sample without rings counts 0 for every size
    const std::vector<census_curve> curves = plan_census_curves(&series);
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(curves[0].groups, (std::vector<double>{4, 0}));
    EXPECT_EQ(curves[1].size, 240);
}

TEST(CensusPanel, thins_a_long_run_and_keeps_the_last_sample) {
    census_series series;
    const int64_t samples = 100000;
    int64_t groups = 0;
    for (int64_t n = 0; n < samples; ++n) {
        add_census_sample(&series, n, n, census_of({{4, 1 + n % 3}}), n == samples - 1);
        groups += 1 + n % 3;
    }
    EXPECT_LE(series.generations.size(), 4097u);
    EXPECT_EQ(series.generations.back(), samples - 1);
    EXPECT_EQ(series.totals.at(4), groups);  // every sample counted, kept or not
    const std::vector<census_curve> curves = plan_census_curves(&series);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0].groups.size(), series.generations.size());
}

}  // namespace
