// The step's paths and owned step memories for the tests (step_paths.h).
#include "support/step_paths.h"

#include "space/step_rows.h"

std::vector<step_path> get_available_paths() {
    std::vector<step_path> paths{STEP_PATH_PORTABLE};
    if (has_avx2()) paths.push_back(STEP_PATH_AVX2);
    return paths;
}

owned_memory make_memory(const cell_space* info) {
    owned_memory owned;
    owned.storage.resize(count_step_memory_bytes(info));
    set_up_step_memory(info, &owned.memory, owned.storage.data());
    return owned;
}

void step_generation_on_path(cell_space* info, int32_t* cells, const int32_t* rule_table,
                             step_memory* memory, step_path path) {
    compute_generation_on_path(info, cells, rule_table, memory, path);
    exchange_planes(info);
}
