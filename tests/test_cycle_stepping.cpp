// Stepping with cycles skipped reaches the generation that stepping every
// generation reaches, for calls of any size, before, across and after the
// cycle's start, over a space whose every cell counts through states
// (period 6 after a transient of 3) and a busy random space that never
// repeats within the calls.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "rules/rule_table.h"
#include "space/cell_space.h"
#include "space/cycle_stepping.h"
#include "support/bare_space.h"

namespace {

// A space of its own with everything a step needs.
struct stepped_space {
    cell_space info;
    std::vector<cell_state> cells;
    std::vector<unsigned char> storage;
    step_memory memory;
};

void set_up(stepped_space* s, int32_t width, int32_t height, const std::vector<cell_state>& first) {
    s->info = make_bare_space_info(width, height);
    s->cells.assign(2 * first.size(), 0);
    std::copy(first.begin(), first.end(), s->cells.begin());
    s->storage.resize(count_step_memory_bytes(&s->info));
    set_up_step_memory(&s->info, &s->memory, s->storage.data());
}

std::vector<cell_state> current(const stepped_space& s) {
    const cell_state* plane = s.cells.data() + s.info.current_plane;
    return std::vector<cell_state>(plane, plane + s.cells.size() / 2);
}

TEST(CycleStepping, CallsOfAnySizeReachWhatEveryGenerationReaches) {
    // Each cell's next state is a function of its own state: 1 2 3 round,
    // 4 5 round, 8 7 6 lead into 1.
    const int32_t next_of[NUM_STATES] = {0, 2, 3, 1, 5, 4, 1, 6, 7};
    std::vector<int32_t> clocks(NUM_SITUATIONS);
    for (int32_t i = 0; i < NUM_SITUATIONS; ++i) clocks[i] = next_of[i / (NUM_STATES * NUM_STATES * NUM_STATES * NUM_STATES)];
    std::mt19937 random(9);
    std::vector<int32_t> busy(NUM_SITUATIONS);
    for (int32_t& entry : busy) entry = static_cast<int32_t>(random() % NUM_STATES);
    std::vector<cell_state> field(70 * 40);
    for (cell_state& cell : field) cell = static_cast<cell_state>(random() % NUM_STATES);
    step_team* team = start_step_team(1);
    for (const std::vector<int32_t>* table : {&clocks, &busy}) {
        stepped_space skipping, plain;
        set_up(&skipping, 70, 40, field);
        set_up(&plain, 70, 40, field);
        cycle_stepping stepping;
        forget_cycles(&stepping);
        int64_t done = 0;
        for (int64_t n : {0, 1, 2, 5, 13, 1, 0, 40, 7}) {
            step_skipping_cycles(&skipping.info, skipping.cells.data(), table->data(), &skipping.memory, team,
                                 &stepping, n);
            for (int64_t i = 0; i < n; ++i) step_generation(&plain.info, plain.cells.data(), table->data(), &plain.memory);
            done += n;
            ASSERT_EQ(current(skipping), current(plain)) << (table == &clocks ? "clocks" : "busy") << " at " << done;
        }
        if (table != &clocks) continue;
        // A trillion generations on: the generation it repeats.
        step_skipping_cycles(&skipping.info, skipping.cells.data(), table->data(), &skipping.memory, team, &stepping,
                             1000000000000);
        done += 1000000000000;
        const int64_t repeated = 3 + (done - 3) % 6;
        stepped_space model;
        set_up(&model, 70, 40, field);
        for (int64_t i = 0; i < repeated; ++i) step_generation(&model.info, model.cells.data(), table->data(), &model.memory);
        EXPECT_EQ(current(skipping), current(model));
        EXPECT_EQ(stepping.finder.start, 3);
        EXPECT_EQ(stepping.finder.period, 6);
    }
    stop_step_team(team);
}

}  // namespace
