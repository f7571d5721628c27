// Stepping with cycles skipped: the finder observes every generation
// until it confirms a cycle; then the generations left are reduced modulo
// the period.
#include "space/cycle_stepping.h"

#include "space/cell_space.h"

namespace {

int64_t count_cells(const cell_space* info) {
    return static_cast<int64_t>(info->space_width) * info->space_height;
}

void step_once(cell_space* info, cell_state* cells, const int32_t* rule_table, step_memory* memory, step_team* team) {
    compute_generation_on_team(info, cells, rule_table, memory, team);
    exchange_planes(info);
}

}  // namespace

void forget_cycles(cycle_stepping* stepping) {
    stepping->started = 0;
}

void step_skipping_cycles(cell_space* info, cell_state* cells, const int32_t* rule_table, step_memory* memory,
                          step_team* team, cycle_stepping* stepping, int64_t n) {
    const cell_state* plane = cells + info->current_plane;
    if (!stepping->started) {
        start_cycle_finder(&stepping->finder, count_cells(info));
        stepping->hash = hash_plane(plane, count_cells(info));
        stepping->generation = 0;
        observe_generation(&stepping->finder, 0, stepping->hash, plane);
        stepping->started = 1;
    }
    while (n > 0 && stepping->finder.period == 0) {
        step_once(info, cells, rule_table, memory, team);
        --n;
        ++stepping->generation;
        update_plane_hash_on_team(info, cells, memory, team, &stepping->hash);
        observe_generation(&stepping->finder, stepping->generation, stepping->hash, cells + info->current_plane);
    }
    // From here on the cycle repeats: only n mod P steps are left.
    for (int64_t steps = n > 0 ? count_cycle_steps(&stepping->finder, n) : 0; steps > 0; --steps) {
        step_once(info, cells, rule_table, memory, team);
    }
}
