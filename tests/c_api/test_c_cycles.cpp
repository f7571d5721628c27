// The C interface's cycle skipping: a handle stepping with it on reaches,
// in calls of any size and on any thread count, the cells, counts,
// generation and changed cells of a handle that computes every
// generation, on a pattern of clocks (period 6 after a transient of 3) and
// a soup of the default rule set (period 4 after 14); 10^8 generations in
// one call reach the generation the cycle repeats; kessarin_cycle tells the
// cycle in the handle's numbers; every write of the cells forgets it.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "kessarin/kessarin.h"
#include "support/batch_runs.h"

namespace {

const std::string EXAMPLES = std::string(KESSARIN_SOURCE_DIR) + "/examples/";

// What a handle shows of its current generation.
struct shown {
    std::vector<uint8_t> cells;
    std::vector<int64_t> counts;
    int64_t generation;
    int64_t changed;
    bool operator==(const shown& other) const {
        return cells == other.cells && counts == other.counts && generation == other.generation &&
               changed == other.changed;
    }
};

shown show(kessarin_space* space) {
    shown s{std::vector<uint8_t>(kessarin_cells(space), kessarin_cells(space) + kessarin_width(space) *
                                                                                kessarin_height(space)),
            std::vector<int64_t>(KESSARIN_STATES), kessarin_generation(space), kessarin_changed(space)};
    EXPECT_EQ(kessarin_counts(space, s.counts.data()), KESSARIN_OK);
    return s;
}

// A space of a case at its first generation.
struct cycle_case {
    const char* name;
    std::string rule;
    std::string image;  // "" for the random fill
    int32_t width, height;
    uint64_t seed;
    int64_t start, period;  // the cycle it falls into
};

void PrintTo(const cycle_case& c, std::ostream* out) {
    *out << c.name;
}

struct handle {
    kessarin_space* space;
    explicit handle(const cycle_case& c) {
        kessarin_source rule{c.rule.c_str(), nullptr, 0};
        space = kessarin_open(c.width, c.height, &rule, nullptr);
        EXPECT_NE(space, nullptr);
        if (c.image.empty()) {
            EXPECT_EQ(kessarin_random_fill(space, 0.5, 0, 0, c.seed), KESSARIN_OK);
        } else {
            kessarin_source image{c.image.c_str(), nullptr, 0};
            EXPECT_EQ(kessarin_place(space, &image, 1), KESSARIN_OK);
        }
    }
    ~handle() { kessarin_close(space); }
    handle(const handle&) = delete;
    handle& operator=(const handle&) = delete;
};

int64_t cycle_start(kessarin_space* space, int64_t* period) {
    int64_t start = -1;
    EXPECT_EQ(kessarin_cycle(space, &start, period), KESSARIN_OK);
    return start;
}

class CycleSkipping : public testing::TestWithParam<cycle_case> {};

TEST_P(CycleSkipping, CallsOfAnySizeShowWhatEveryGenerationShows) {
    const cycle_case& c = GetParam();
    handle plain(c), skipping(c);
    ASSERT_EQ(kessarin_set_cycle_skipping(skipping.space, 1), KESSARIN_OK);
    const int32_t threads[] = {1, 3, 0};
    int call = 0;
    for (int64_t n : {0, 1, 2, 5, 13, 1, 0, 40, 7, 3, 100, 1, 6, 4, 12}) {
        ASSERT_EQ(kessarin_step(plain.space, n, 1), KESSARIN_OK);
        ASSERT_EQ(kessarin_step(skipping.space, n, threads[call++ % 3]), KESSARIN_OK);
        ASSERT_TRUE(show(plain.space) == show(skipping.space)) << "at generation " << kessarin_generation(plain.space);
    }
    int64_t period = -1;
    EXPECT_EQ(cycle_start(skipping.space, &period), c.start);
    EXPECT_EQ(period, c.period);
    EXPECT_EQ(cycle_start(plain.space, &period), 0);  // skipping off: none looked for
    EXPECT_EQ(period, 0);
}

TEST_P(CycleSkipping, HundredMillionGenerationsReachTheGenerationTheCycleRepeats) {
    const cycle_case& c = GetParam();
    // The generations of one period inside the cycle, each after one
    // inside it too (its changed cells against a generation of the cycle).
    handle plain(c);
    ASSERT_EQ(kessarin_step(plain.space, c.start + c.period, 2), KESSARIN_OK);
    std::vector<shown> phases;
    for (int64_t i = 0; i < c.period; ++i) {
        phases.push_back(show(plain.space));
        ASSERT_EQ(kessarin_step(plain.space, 1, 2), KESSARIN_OK);
    }
    auto expected = [&](int64_t generation) {
        shown s = phases[static_cast<size_t>((generation - c.start) % c.period)];
        s.generation = generation;
        return s;
    };
    for (int32_t threads : {1, 4}) {
        handle skipping(c);
        ASSERT_EQ(kessarin_set_cycle_skipping(skipping.space, 1), KESSARIN_OK);
        ASSERT_EQ(kessarin_step(skipping.space, 100000000, threads), KESSARIN_OK);
        EXPECT_TRUE(show(skipping.space) == expected(100000000));
        // Then chunks that jump whole periods, and others.
        for (int64_t n : {c.period, 1000 * c.period, int64_t{1}, int64_t{999999937}, c.period - 1, int64_t{0}}) {
            ASSERT_EQ(kessarin_step(skipping.space, n, threads), KESSARIN_OK);
            int64_t generation = kessarin_generation(skipping.space);
            ASSERT_TRUE(show(skipping.space) == expected(generation)) << "at generation " << generation;
        }
        int64_t period = -1;
        EXPECT_EQ(cycle_start(skipping.space, &period), c.start);
        EXPECT_EQ(period, c.period);
    }
}

// Writes of the cells other than a step, applied alike to both handles.
struct cell_write {
    const char* name;
    std::function<void(kessarin_space*, const cycle_case&)> write;
};

TEST_P(CycleSkipping, WritesOfTheCellsForgetTheCycle) {
    const cycle_case& c = GetParam();
    const std::vector<cell_write> writes = {
        {"write_cells", [](kessarin_space* s, const cycle_case&) {
             std::vector<uint8_t> cells(kessarin_cells(s), kessarin_cells(s) + kessarin_width(s) * kessarin_height(s));
             cells[cells.size() / 2 + 7] = static_cast<uint8_t>((cells[cells.size() / 2 + 7] + 1) % KESSARIN_STATES);
             cells[3] = 4;
             ASSERT_EQ(kessarin_write_cells(s, cells.data(), cells.size()), KESSARIN_OK);
         }},
        {"edit_cells", [](kessarin_space* s, const cycle_case&) {
             uint8_t* cells = kessarin_edit_cells(s);
             cells[kessarin_width(s) + 1] = 1;
             cells[2 * kessarin_width(s) + 5] = 8;
         }},
        {"random_fill", [](kessarin_space* s, const cycle_case&) {
             ASSERT_EQ(kessarin_random_fill(s, 0.3, 20, 10, 77), KESSARIN_OK);
         }},
        {"place", [](kessarin_space* s, const cycle_case& k) {
             const std::string image = EXAMPLES + (k.image.empty() ? "13-2.img" : "clocks/pattern.img");
             kessarin_source source{image.c_str(), nullptr, 0};
             ASSERT_EQ(kessarin_place(s, &source, 1), KESSARIN_OK);
         }},
        {"set_generation", [](kessarin_space* s, const cycle_case&) {
             ASSERT_EQ(kessarin_set_generation(s, kessarin_generation(s) + 1000), KESSARIN_OK);
         }},
    };
    for (const cell_write& w : writes) {
        SCOPED_TRACE(w.name);
        handle plain(c), skipping(c);
        ASSERT_EQ(kessarin_set_cycle_skipping(skipping.space, 1), KESSARIN_OK);
        ASSERT_EQ(kessarin_step(plain.space, 200, 2), KESSARIN_OK);
        ASSERT_EQ(kessarin_step(skipping.space, 200, 2), KESSARIN_OK);
        int64_t period = 0;
        ASSERT_EQ(cycle_start(skipping.space, &period), c.start);
        w.write(plain.space, c);
        w.write(skipping.space, c);
        EXPECT_EQ(cycle_start(skipping.space, &period), 0);
        EXPECT_EQ(period, 0);
        for (int64_t n : {1, 5, 50, 300}) {
            ASSERT_EQ(kessarin_step(plain.space, n, 1), KESSARIN_OK);
            ASSERT_EQ(kessarin_step(skipping.space, n, 3), KESSARIN_OK);
            ASSERT_TRUE(show(plain.space) == show(skipping.space)) << "at generation "
                                                                   << kessarin_generation(plain.space);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Examples, CycleSkipping,
    testing::Values(cycle_case{"Clocks", EXAMPLES + "clocks/rules", EXAMPLES + "clocks/pattern.img", 30, 30, 0, 3, 6},
                    cycle_case{"Soup", EXAMPLES + "rulekess", "", 200, 200, 3, 14, 4}),
    [](const testing::TestParamInfo<cycle_case>& param) { return std::string(param.param.name); });

TEST(CycleSkippingSetting, OffByDefaultAndTurningItOffOrOnForgets) {
    cycle_case c{"Clocks", EXAMPLES + "clocks/rules", EXAMPLES + "clocks/pattern.img", 30, 30, 0, 3, 6};
    handle h(c);
    int64_t period = -1;
    ASSERT_EQ(kessarin_step(h.space, 50, 1), KESSARIN_OK);
    EXPECT_EQ(cycle_start(h.space, &period), 0);
    EXPECT_EQ(period, 0);
    // Found from generation 50 on, told in the handle's numbers: the
    // generation number set before moves it.
    ASSERT_EQ(kessarin_set_generation(h.space, 1000), KESSARIN_OK);
    ASSERT_EQ(kessarin_set_cycle_skipping(h.space, 1), KESSARIN_OK);
    ASSERT_EQ(kessarin_step(h.space, 20, 1), KESSARIN_OK);
    EXPECT_EQ(cycle_start(h.space, &period), 1000);
    EXPECT_EQ(period, 6);
    ASSERT_EQ(kessarin_set_cycle_skipping(h.space, 7), KESSARIN_OK);  // on again: kept
    EXPECT_EQ(cycle_start(h.space, &period), 1000);
    ASSERT_EQ(kessarin_set_cycle_skipping(h.space, 0), KESSARIN_OK);
    EXPECT_EQ(cycle_start(h.space, &period), 0);
    EXPECT_EQ(period, 0);
    EXPECT_EQ(kessarin_cycle(h.space, nullptr, &period), KESSARIN_BAD_ARGUMENT);
    EXPECT_STREQ(kessarin_last_error(h.space), "kessarin_cycle: start is NULL.\n");
    int64_t start = 0;
    EXPECT_EQ(kessarin_cycle(h.space, &start, nullptr), KESSARIN_BAD_ARGUMENT);
    EXPECT_EQ(kessarin_cycle(nullptr, &start, &period), KESSARIN_BAD_ARGUMENT);
    EXPECT_EQ(kessarin_set_cycle_skipping(nullptr, 1), KESSARIN_BAD_ARGUMENT);
}

}  // namespace
