// The cycle finder: the plane hashes kept up to date from the step's
// change records equal the hashes of the whole plane, generation after
// generation, on busy and sparse fields, on one thread and on the team; the window finds a repeat at its
// first recurrence, confirms it against the planes, drops a repeat of the
// hashes whose planes differ, and forgets what left the window.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "space/cell_space.h"
#include "space/cycle_finder.h"
#include "space/plane_hash_rows.h"
#include "space/step_team.h"
#include "support/bare_space.h"
#include "support/twin_space.h"

namespace {

TEST(CycleFinder, HashesFollowTheChangedCellsOfEveryStep) {
    struct field_case {
        const char* what;
        int32_t width, height, x0, y0, w, h;
        int quiet_zero;
    };
    const field_case cases[] = {
        {"a busy field", 150, 70, 0, 0, 150, 70, 0},
        {"a patch in a quiet space, across tile edges", 200, 90, 60, 10, 12, 20, 1},
        {"a space smaller than a tile", 7, 5, 0, 0, 7, 5, 0},
        {"a busy field large enough for the team", 300, 240, 0, 0, 300, 240, 0},
    };
    step_team* team = start_step_team(4);
    std::mt19937 random(5);
    for (const auto& c : cases) {
        twin_space twin = make_twin(c.width, c.height);
        std::vector<int32_t> table = make_table(&random, c.quiet_zero);
        fill(&twin, &random, c.x0, c.y0, c.w, c.h);
        std::vector<unsigned char> storage(count_step_memory_bytes(&twin.info));
        step_memory memory;
        set_up_step_memory(&twin.info, &memory, storage.data());
        const int64_t cells = static_cast<int64_t>(c.width) * c.height;
        plane_hash hash = hash_plane(twin.cells.data() + twin.info.current_plane, cells);
        plane_hash team_hash = hash;
        for (int g = 0; g < 40; ++g) {
            step_generation(&twin.info, twin.cells.data(), table.data(), &memory);
            update_plane_hash(&twin.info, twin.cells.data(), &memory, &hash);
            update_plane_hash_on_team(&twin.info, twin.cells.data(), &memory, team, &team_hash);
            const plane_hash whole = hash_plane(twin.cells.data() + twin.info.current_plane, cells);
            ASSERT_TRUE(hash == whole) << c.what << ", generation " << g + 1;
            ASSERT_TRUE(team_hash == whole) << c.what << ", on the team, generation " << g + 1;
        }
    }
    stop_step_team(team);
}

TEST(CycleFinder, TwoPlanesThatDifferInOneCellHashApart) {
    std::vector<cell_state> plane(1000, 3);
    const plane_hash base = hash_plane(plane.data(), 1000);
    for (int32_t cell : {0, 1, 511, 999}) {
        for (int32_t state : {0, 4, 8}) {
            std::vector<cell_state> other = plane;
            other[cell] = static_cast<cell_state>(state);
            const plane_hash h = hash_plane(other.data(), 1000);
            EXPECT_NE(h.a, base.a) << cell << " " << state;
            EXPECT_NE(h.b, base.b) << cell << " " << state;
        }
    }
}

TEST(CycleFinder, EveryLoopSumsWhatTheSumsSay) {
    std::mt19937 random(3);
    static hash_tables tables;
    for (auto& words : tables.words) {
        for (uint32_t& word : words) word = static_cast<uint32_t>(random());
    }
    const uint32_t keys[4] = {0x12345678u, 0x9abcdef0u, 0x0f1e2d3cu, 0x4b5a6978u};
    for (int32_t length = 0; length <= 70; ++length) {
        const int32_t first = static_cast<int32_t>(random() % (HASH_BLOCK - length + 1));
        std::vector<cell_state> now(length), before(length);
        for (int32_t x = 0; x < length; ++x) {
            now[x] = static_cast<cell_state>(random() % 9);
            before[x] = random() % 3 == 0 ? now[x] : static_cast<cell_state>(random() % 9);
        }
        // The sums written out: sums[k] + (now - before) x (word ^ key), modulo 2^32.
        uint32_t expected[4] = {1, 2, 3, 4};
        for (int k = 0; k < 4; ++k) {
            for (int32_t x = 0; x < length; ++x) {
                expected[k] += (static_cast<uint32_t>(now[x]) - static_cast<uint32_t>(before[x])) *
                               (tables.words[k][first + x] ^ keys[k]);
            }
        }
        using loop = void (*)(const uint8_t*, const uint8_t*, int32_t, const hash_tables*, int32_t, const uint32_t*,
                              uint32_t*);
        const loop loops[] = {add_hash_run_portable, add_hash_run};
        for (loop each : loops) {
            uint32_t sums[4] = {1, 2, 3, 4};
            each(now.data(), before.data(), length, &tables, first, keys, sums);
            for (int k = 0; k < 4; ++k) EXPECT_EQ(sums[k], expected[k]) << length << " " << k;
        }
    }
}

// A run of planes of one cell each, given by their states and hashes, fed
// to a finder; the events it gave, one a generation.
std::vector<cycle_event> feed(cycle_finder* finder, const std::vector<cell_state>& states,
                              const std::vector<uint64_t>& hashes) {
    std::vector<cycle_event> events;
    for (size_t g = 0; g < states.size(); ++g) {
        events.push_back(observe_generation(finder, static_cast<int64_t>(g), plane_hash{hashes[g], ~hashes[g]},
                                            &states[g]));
    }
    return events;
}

TEST(CycleFinder, ARepeatIsFoundAtOnceAndConfirmedOnePeriodLater) {
    cycle_finder finder;
    start_cycle_finder(&finder, 1);
    // 9 8 | 1 2 3 | 1 2 3 ...: the cycle starts at 2 with period 3.
    const std::vector<cell_state> states{9, 8, 1, 2, 3, 1, 2, 3, 1, 2, 3};
    std::vector<uint64_t> hashes(states.begin(), states.end());
    std::vector<cycle_event> events = feed(&finder, states, hashes);
    EXPECT_EQ(events[5], CYCLE_CANDIDATE);
    EXPECT_EQ(events[8], CYCLE_CONFIRMED);
    for (size_t g : {0, 1, 2, 3, 4, 6, 7, 9, 10}) EXPECT_EQ(events[g], CYCLE_NONE) << g;
    EXPECT_EQ(finder.start, 2);
    EXPECT_EQ(finder.period, 3);
    EXPECT_EQ(find_cycle_phase(&finder, 1000000), 2 + (1000000 - 2) % 3);
}

TEST(CycleFinder, HashesThatRepeatOverDifferentPlanesAreDropped) {
    cycle_finder finder;
    start_cycle_finder(&finder, 1);
    // Generation 3 has the hashes of generation 1 but another plane: its
    // candidate fails at 5; the true cycle 4 5 6 4 is found after.
    const std::vector<cell_state> states{1, 2, 3, 7, 4, 5, 6, 4, 5, 6, 4, 5, 6};
    const std::vector<uint64_t> hashes{1, 2, 3, 2, 4, 5, 6, 4, 5, 6, 4, 5, 6};
    std::vector<cycle_event> events = feed(&finder, states, hashes);
    EXPECT_EQ(events[3], CYCLE_CANDIDATE);
    EXPECT_EQ(events[7], CYCLE_CANDIDATE);
    EXPECT_EQ(events[10], CYCLE_CONFIRMED);
    EXPECT_EQ(finder.start, 4);
    EXPECT_EQ(finder.period, 3);
}

TEST(CycleFinder, TheWindowForgetsOldGenerationsAndStillFindsShortPeriods) {
    // Through the table's growth and its removals: a long run of distinct
    // hashes first (all with one home slot in part), then a cycle.
    struct window_case {
        int64_t window, period;
        int found;
    };
    for (const window_case c : {window_case{8, 5, 1}, window_case{8, 9, 0}, window_case{3000, 700, 1}}) {
        cycle_finder finder;
        start_cycle_finder(&finder, 1, c.window);
        std::vector<cell_state> states;
        std::vector<uint64_t> hashes;
        for (int64_t g = 0; g < 5000; ++g) {
            states.push_back(static_cast<cell_state>(g));
            hashes.push_back(static_cast<uint64_t>(g) << 40);  // the same low bits: long probe runs
        }
        for (int64_t g = 0; g < 4 * c.period; ++g) {
            states.push_back(static_cast<cell_state>(100000 + g % c.period));
            hashes.push_back(static_cast<uint64_t>(100000 + g % c.period) << 40);
        }
        feed(&finder, states, hashes);
        EXPECT_EQ(finder.period, c.found ? c.period : 0) << c.window << " " << c.period;
        if (c.found) {
            EXPECT_EQ(finder.start, 5000);
        }
    }
}

}  // namespace
