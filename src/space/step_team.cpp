// The step team. For now every thread count computes on the caller's
// thread; the bands shared out among threads come next.
#include "space/step_team.h"

#include <new>

#include "space/cell_space.h"
#include "space/ring_scan.h"
#include "system/console.h"

struct step_team {
    int32_t threads;
};

step_team* start_step_team(int32_t threads) {
    step_team* team = new (std::nothrow) step_team{threads < 1 ? 1 : threads};
    if (team == nullptr) end_with_message("Not enough memory for %d threads.\n", threads);
    return team;
}

int32_t count_team_threads(const step_team* team) {
    return team->threads;
}

void compute_generation_on_team(const space_info* info, int32_t* cells, const int32_t* rule_table,
                                step_memory* memory, step_team*) {
    compute_generation(info, cells, rule_table, memory);
}

void compute_ring_marks_on_team(const space_info* info, const int32_t* cells, int32_t* scan_buffer,
                                step_team*) {
    compute_ring_marks(info, cells, scan_buffer);
}

void stop_step_team(step_team* team) {
    delete team;
}
