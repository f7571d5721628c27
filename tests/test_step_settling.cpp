// A busy field that settles into a few blinkers, against the literal step:
// after the first generation every tile was busy, and after it only some
// rows of some tiles change (round of three states); the step must find those rows one by one
// (quiet rows between them) and never miss a blinker, on every path and
// on one thread and four.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "reference/reference_step.h"
#include "rules/rule_table.h"
#include "space/cell_space.h"
#include "space/step_team.h"
#include "support/step_paths.h"
#include "support/twin_space.h"

namespace {

TEST(StepSettling, BlinkersLeftInBusyTilesKeepMatchingTheReference) {
    const std::vector<int32_t> table = make_settling_table();
    for (step_path path : get_available_paths()) {
        for (int32_t threads : {1, 4}) {
            std::mt19937 random(31);
            twin_space twin = make_twin(300, 97);
            cell_state* plane = twin.cells.data() + twin.info.current_plane;
            for (int64_t i = 0; i < 300 * 97; ++i) {
                // About one blinker in 300 cells, the rest busy at first.
                plane[i] = random() % 300 == 0 ? 4 : static_cast<int32_t>(random() % 2 == 0 ? 7 : 1);
            }
            twin.reference_cells = twin.cells;
            twin.reference_info = twin.info;
            owned_memory owned = make_memory(&twin.info);
            step_team* team = start_step_team(threads);
            set_team_threshold(team, 0);
            for (int generation = 1; generation <= 12; ++generation) {
                compute_generation_on_team_path(&twin.info, twin.cells.data(), table.data(), &owned.memory, team, path);
                exchange_planes(&twin.info);
                reference_step_generation(&twin.reference_info, twin.reference_cells.data(), table.data());
                ASSERT_EQ(twin.cells, twin.reference_cells) << "generation " << generation << ", threads " << threads;
            }
            stop_step_team(team);
        }
    }
}

}  // namespace
