// The example rule sets and patterns under examples/ against what their notes
// promise, run through the program's own rule reader, completion, image
// placement, step and ring marks (drawing off, so no screen is needed):
// - every example rule file loads (no situation defined twice) and every
//   group of rule lines has commentary above it (the rings example's
//   rings are checked with the batch tool, test_batch_rings_example.cpp);
// - the default pair stays alive, never repeats a generation, keeps a ring
//   and shows states 1, 2, 3 and 8 over its first 5000 generations;
// - the parity rule copies its pattern to the four sides after 2^k steps,
//   also where the copies wrap around the torus;
// - the fountains' waves meet and dissolve through 8 while the fountains
//   stand.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/ending_engine.h"
#include "space/cell_space.h"
#include "images/image_file.h"
#include "rules/rule_table.h"
#include "space/cell_space.h"
#include "space/ring_marks.h"
#include "support/bare_space.h"

namespace {

std::string example_path(const std::string& relative) {
    return std::string(KESSARIN_SOURCE_DIR) + "/examples/" + relative;
}

// One run of an example: the settings, the completed rule table and the
// two arrays, with drawing and ring highlighting off.
struct example_run {
    cell_space info;
    std::vector<int32_t> rule_table;
    std::vector<cell_state> cells;
    std::vector<int32_t> ring_marks;
    std::vector<unsigned char> step_storage;  // the storage of memory
    step_memory memory;
};

// Builds the first generation of an example exactly as start-up does: the
// rule file read and completed, then the image placed by init_cell.
example_run start_example(const std::string& rule_file, const std::string& image_file,
                          int32_t width = 200, int32_t height = 200) {
    example_run run;
    run.info = make_bare_space_info(width, height);
    run.rule_table.assign(NUM_SITUATIONS, 0);
    load_rule(run.rule_table.data(), example_path(rule_file).c_str());
    set_undefined_rule(run.rule_table.data());
    run.cells.assign(2 * static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    run.ring_marks.assign(run.cells.size(), 0);
    std::string names = example_path(image_file);  // init_cell splits it in place
    init_cell(&run.info, run.cells.data(), names.data());
    run.step_storage.resize(count_step_memory_bytes(&run.info));
    set_up_step_memory(&run.info, &run.memory, run.step_storage.data());
    return run;
}

size_t plane_size(const example_run& run) {
    return static_cast<size_t>(run.info.space_width) * static_cast<size_t>(run.info.space_height);
}

std::vector<cell_state> current_generation(const example_run& run) {
    const auto begin = run.cells.begin() + run.info.current_plane;
    return {begin, begin + static_cast<std::ptrdiff_t>(plane_size(run))};
}

std::vector<cell_state> previous_generation(const example_run& run) {
    const auto begin = run.cells.begin() + run.info.next_plane;
    return {begin, begin + static_cast<std::ptrdiff_t>(plane_size(run))};
}

std::array<int, NUM_STATES> count_states(const example_run& run) {
    std::array<int, NUM_STATES> counts{};
    for (const int32_t state : current_generation(run)) counts[static_cast<size_t>(state)]++;
    return counts;
}

// The cells that ring highlighting would draw in the ring colour.
int count_ring_cells(example_run& run) {
    compute_ring_marks(&run.info, run.cells.data(), run.ring_marks.data());
    int marks = 0;
    for (size_t i = 0; i < plane_size(run); i++) marks += run.ring_marks[i] == RING_MARK;
    return marks;
}

bool is_rule_line(const std::string& line) {
    if (line.size() < 6) return false;
    for (size_t i = 0; i < 6; i++) {
        if (line[i] < '0' || line[i] > '8') return false;
    }
    return true;
}

std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

const char* const EXAMPLE_RULE_FILES[] = {"rulekess", "parity/rules", "fountains/rules", "rings/rules"};

// --- The rule files -----------------------------------------------------------

class example_rule_file : public ::testing::TestWithParam<const char*> {};

// load_rule ends the process when a situation is defined twice, so it runs in
// a child here: a fault shows as the reader's own message.
TEST_P(example_rule_file, loads_without_a_situation_defined_twice) {
    const std::string path = example_path(GetParam());
    ASSERT_FALSE(read_lines(path).empty()) << path;
    EXPECT_EXIT(
        {
            std::vector<int32_t> table(NUM_SITUATIONS);
            load_rule(table.data(), path.c_str());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^$");
}

TEST_P(example_rule_file, has_commentary_above_every_group_of_rule_lines) {
    const std::vector<std::string> lines = read_lines(example_path(GetParam()));
    int groups = 0;
    for (size_t i = 0; i < lines.size(); i++) {
        if (!is_rule_line(lines[i]) || (i > 0 && is_rule_line(lines[i - 1]))) continue;
        groups++;
        ASSERT_GT(i, 0u) << "the file starts with a rule line";
        const std::string& above = lines[i - 1];
        EXPECT_TRUE(above.size() > 2 && above[0] == '#')
            << "no comment above the group that starts at line " << i + 1 << ": " << lines[i];
    }
    EXPECT_GT(groups, 0);
}

// "parity/rules" is named parity_rules.
std::string name_rule_file(const ::testing::TestParamInfo<const char*>& param) {
    std::string name = param.param;
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(examples, example_rule_file, ::testing::ValuesIn(EXAMPLE_RULE_FILES), name_rule_file);

// --- The default pair -----------------------------------------------------------

TEST(default_pair, stays_alive_keeps_a_ring_and_shows_the_completion_over_5000_generations) {
    example_run run = start_example("rulekess", "13-2.img");
    std::array<bool, NUM_STATES> seen{};
    for (int generation = 0; generation <= 5000; generation++) {
        const std::array<int, NUM_STATES> counts = count_states(run);
        ASSERT_LT(counts[0], static_cast<int>(plane_size(run))) << "empty at generation " << generation;
        for (size_t state = 0; state < seen.size(); state++) seen[state] = seen[state] || counts[state] > 0;
        if (generation > 0) {
            ASSERT_NE(current_generation(run), previous_generation(run))
                << "generation " << generation << " equals the one before it";
        }
        if (generation % 1000 == 0) {
            EXPECT_GT(count_ring_cells(run), 0) << "no ring at generation " << generation;
        }
        if (generation < 5000) step_generation(&run.info, run.cells.data(), run.rule_table.data(), &run.memory);
    }
    EXPECT_TRUE(seen[1]);
    EXPECT_TRUE(seen[2]);
    EXPECT_TRUE(seen[3]);
    EXPECT_TRUE(seen[8]) << "the completion's 8 never appeared";
}

// --- The parity rule ------------------------------------------------------------

TEST(parity_rule, defines_every_situation_of_0s_and_1s_as_the_sum_modulo_2) {
    std::vector<int32_t> table(NUM_SITUATIONS);
    load_rule(table.data(), example_path("parity/rules").c_str());
    int defined = 0;
    for (int bits = 0; bits < 32; bits++) {
        const int c = bits & 1, t = (bits >> 1) & 1, r = (bits >> 2) & 1, b = (bits >> 3) & 1, l = (bits >> 4) & 1;
        EXPECT_EQ(table[situation_index(c, t, r, b, l)], (c + t + r + b + l) % 2)
            << "situation " << c << t << r << b << l;
    }
    for (const int32_t entry : table) defined += entry != RULE_UNDEFINED;
    EXPECT_EQ(defined, 32) << "the file defines more than the situations of 0s and 1s";
}

// The generation after 2^k steps, by the identity of the linear rule: the
// first generation at its place and shifted by 2^k cells up, down, left and
// right on the torus, combined by exclusive or.
std::vector<cell_state> expected_parity(const std::vector<cell_state>& first, int32_t width, int32_t height,
                                     int32_t shift) {
    std::vector<cell_state> expected(first.size());
    const auto at = [&](int32_t x, int32_t y) {
        return first[static_cast<size_t>(((y % height + height) % height) * width + (x % width + width) % width)];
    };
    for (int32_t y = 0; y < height; y++) {
        for (int32_t x = 0; x < width; x++) {
            expected[static_cast<size_t>(y * width + x)] =
                at(x, y) ^ at(x, y - shift) ^ at(x, y + shift) ^ at(x - shift, y) ^ at(x + shift, y);
        }
    }
    return expected;
}

struct parity_case {
    const char* name;
    int32_t width;
    int32_t height;
};

class parity_copies : public ::testing::TestWithParam<parity_case> {};

TEST_P(parity_copies, after_2_to_the_k_steps_for_k_1_to_5) {
    const parity_case& c = GetParam();
    example_run run = start_example("parity/rules", "parity/pattern.img", c.width, c.height);
    const std::vector<cell_state> first = current_generation(run);
    ASSERT_GT(count_states(run)[1], 0);
    int steps = 0;
    for (int32_t shift = 2; shift <= 32; shift *= 2) {
        while (steps < shift) {
            step_generation(&run.info, run.cells.data(), run.rule_table.data(), &run.memory);
            steps++;
        }
        EXPECT_EQ(current_generation(run), expected_parity(first, c.width, c.height, shift))
            << "after " << shift << " steps";
    }
}

INSTANTIATE_TEST_SUITE_P(examples, parity_copies,
                         ::testing::Values(
                             // The copies never reach an edge.
                             parity_case{"room_to_spare", 80, 76},
                             // The copies of 32 steps wrap around both edges.
                             parity_case{"wrapping", 45, 38},
                             // 16 cells across: after 8 steps the left and right
                             // copies share one place and cancel; after 16 and
                             // 32 they land on the pattern itself.
                             parity_case{"whole_turns", 16, 41}),
                         [](const ::testing::TestParamInfo<parity_case>& param) { return param.param.name; });

// --- The fountains --------------------------------------------------------------

TEST(fountains, waves_spread_freely_then_dissolve_through_8_where_they_meet) {
    example_run run = start_example("fountains/rules", "fountains/pattern.img");
    const std::vector<cell_state> first = current_generation(run);
    const int cells = static_cast<int>(plane_size(run));
    for (int generation = 0; generation <= 1000; generation++) {
        const std::array<int, NUM_STATES> counts = count_states(run);
        const std::vector<cell_state> now = current_generation(run);
        for (size_t i = 0; i < now.size(); i++) {
            if (first[i] == 4) {
                ASSERT_EQ(now[i], 4) << "a fountain fell at generation " << generation;
            }
        }
        ASSERT_EQ(counts[4], 2) << "generation " << generation;
        for (const int stray : {1, 2, 3, 6}) ASSERT_EQ(counts[static_cast<size_t>(stray)], 0) << generation;
        if (generation <= 20) {
            ASSERT_EQ(counts[8], 0) << "a free wave met no rule at generation " << generation;
        }
        if (generation >= 100) {
            ASSERT_GT(counts[8], 0) << "nothing dissolves at generation " << generation;
            ASSERT_LT(counts[8], cells / 50) << "the 8s spread at generation " << generation;
        }
        step_generation(&run.info, run.cells.data(), run.rule_table.data(), &run.memory);
    }
}

}  // namespace
