// The counts of a sample taken from the step's change records, against a
// count of the whole plane after every step: a busy field (whole rows of
// changes, joined across tiles), a field settling into blinkers (short
// scattered runs), a quiet field with one busy corner across the torus's
// seams, on shapes with partial tiles, and bytes that are no state in the
// plane, which count nowhere.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "space/sample_counts.h"
#include "support/step_paths.h"
#include "support/twin_space.h"

namespace {

struct counts_case {
    std::string name;
    int32_t width, height;
    int settling;  // the blinkers' table, else a random one
    int corner;    // only a corner of the field filled
};

const counts_case CASES[] = {
    {"busy field", 300, 70, 0, 0},
    {"busy field, partial tiles", 131, 37, 0, 0},
    {"settling into blinkers", 257, 66, 1, 0},
    {"a busy corner in a quiet field", 200, 90, 0, 1},
};

// The counts of the whole plane: what count_changes must reach.
sample_counts count_whole(const cell_space& info, const std::vector<cell_state>& cells) {
    sample_counts counts{};
    count_states(&info, cells.data(), &counts);
    const cell_state* now = cells.data() + info.current_plane;
    const cell_state* before = cells.data() + info.next_plane;
    for (int64_t k = 0; k < static_cast<int64_t>(info.space_width) * info.space_height; ++k) {
        counts.changed += now[k] != before[k];
    }
    return counts;
}

TEST(SampleCounts, ChangesCountedFromTheRecordsMatchAWholeCountEveryGeneration) {
    for (const counts_case& c : CASES) {
        for (step_path path : get_available_paths()) {
            SCOPED_TRACE(c.name + ", path " + std::to_string(path));
            std::mt19937 random(17);
            twin_space twin = make_twin(c.width, c.height);
            const std::vector<int32_t> table = c.settling ? make_settling_table() : make_table(&random, c.corner);
            if (c.corner) {
                fill(&twin, &random, 0, 0, 40, 20);
            } else {
                fill(&twin, &random, 0, 0, c.width, c.height);
            }
            // A few bytes that are no state: the step reads them as some
            // situation and writes states, and the counts pass them by.
            twin.cells[5] = 200;
            twin.cells[static_cast<size_t>(c.width) * c.height - 3] = 9;
            owned_memory owned = make_memory(&twin.info);
            sample_counts counts{};
            count_states(&twin.info, twin.cells.data(), &counts);
            for (int generation = 1; generation <= 12; ++generation) {
                step_generation_on_path(&twin.info, twin.cells.data(), table.data(), &owned.memory, path);
                count_changes(&twin.info, twin.cells.data(), &owned.memory, &counts);
                const sample_counts whole = count_whole(twin.info, twin.cells);
                EXPECT_EQ(counts.changed, whole.changed) << "generation " << generation;
                EXPECT_EQ(count_changed_cells(&twin.info, twin.cells.data(), &owned.memory), whole.changed);
                for (int s = 0; s < NUM_STATES; ++s) {
                    EXPECT_EQ(counts.states[s], whole.states[s]) << "state " << s << ", generation " << generation;
                }
                if (::testing::Test::HasFailure()) return;
            }
        }
    }
}

}  // namespace
