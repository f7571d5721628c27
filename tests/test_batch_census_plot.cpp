// The census panel's plan: the most common group sizes over the run, at
// most eight, in rising order, the rest summed as "other"; and a series
// that stays bounded however many samples it is given.
#include <gtest/gtest.h>

#include <vector>

#include "batch/census_plot.h"

namespace {

// A census of entries {size, groups}.
std::vector<ring_census_entry> census_of(std::initializer_list<ring_census_entry> entries) { return entries; }

TEST(census_panel, keeps_the_eight_most_common_sizes_in_rising_order_and_sums_the_rest) {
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

TEST(census_panel, has_no_other_curve_when_every_size_has_its_own) {
    census_series series;
    add_census_sample(&series, 0, 0, census_of({{32, 4}, {240, 1}}), 0);
    add_census_sample(&series, 1, 5, {}, 1);  // a sample without rings counts 0 for every size
    const std::vector<census_curve> curves = plan_census_curves(&series);
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(curves[0].groups, (std::vector<double>{4, 0}));
    EXPECT_EQ(curves[1].size, 240);
}

TEST(census_panel, thins_a_long_run_and_keeps_the_last_sample) {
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
