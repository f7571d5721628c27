// The step's paths and owned step memories for the tests (step_paths.h).
#include "support/step_paths.h"

#include "space/byte_rows.h"

std::vector<step_path> get_available_paths() {
    std::vector<step_path> paths;
    for (step_path path : {STEP_PATH_PORTABLE, STEP_PATH_AVX2, STEP_PATH_AVX512}) {
        // The order of the list is kept, so the portable path, when it can run, comes first.
        if (can_run_step_path(path)) paths.push_back(path);
    }
    return paths;
}

owned_memory make_memory(const cell_space* info) {
    owned_memory owned;
    owned.storage.resize(count_step_memory_bytes(info));
    set_up_step_memory(info, &owned.memory, owned.storage.data());
    // Returning moves the vector at most, which keeps its buffer and the addresses handed out
    // above; a copy of the struct would not.
    return owned;
}

void step_generation_on_path(cell_space* info, cell_state* cells, const int32_t* rule_table,
                             step_memory* memory, step_path path) {
    compute_generation_on_path(info, cells, rule_table, memory, path);
    // Must come last: a check that compares the two planes with the records has to run before it.
    exchange_planes(info);
}
