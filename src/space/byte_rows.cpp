// The choice among the loops over byte planes (portable, AVX2, AVX-512),
// made once at run time, and the calls that go to the loops chosen. The
// portable loops are in byte_rows_portable.cpp, the vector ones in
// byte_rows_avx2.cpp and byte_rows_avx512.cpp.
#include "space/byte_rows.h"

step_path choose_step_path() {
    static const step_path path = can_run_step_path(STEP_PATH_AVX512) ? STEP_PATH_AVX512
                                  : can_run_step_path(STEP_PATH_AVX2) ? STEP_PATH_AVX2
                                                                      : STEP_PATH_PORTABLE;
    return path;
}

int can_run_step_path(step_path path) {
#if defined(__x86_64__)
    // The vector paths also take the step's bookkeeping built for POPCNT,
    // BMI1 and BMI2 (step.cpp), which every processor with AVX2 has had.
    const bool bits =
        __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
    if (path == STEP_PATH_AVX512) {
        return bits && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") ? 1 : 0;
    }
    if (path == STEP_PATH_AVX2) return bits && __builtin_cpu_supports("avx2") ? 1 : 0;
#endif
    return path == STEP_PATH_PORTABLE;
}

void compute_byte_span(const byte_band* band, int32_t x0, int32_t x1, step_path path) {
    if (path == STEP_PATH_AVX512) {
        compute_byte_span_avx512(band, x0, x1);
    } else if (path == STEP_PATH_AVX2) {
        compute_byte_span_avx2(band, x0, x1);
    } else {
        compute_byte_span_portable(band, x0, x1);
    }
}

int32_t find_first_byte_difference(const uint8_t* a, const uint8_t* b, int32_t count, step_path path) {
    if (path == STEP_PATH_AVX512) return find_first_byte_difference_avx512(a, b, count);
    if (path == STEP_PATH_AVX2) return find_first_byte_difference_avx2(a, b, count);
    return find_first_byte_difference_portable(a, b, count);
}

int32_t find_last_byte_difference(const uint8_t* a, const uint8_t* b, int32_t count, step_path path) {
    if (path == STEP_PATH_AVX512) return find_last_byte_difference_avx512(a, b, count);
    if (path == STEP_PATH_AVX2) return find_last_byte_difference_avx2(a, b, count);
    return find_last_byte_difference_portable(a, b, count);
}

void count_byte_states(const uint8_t* cells, int64_t count, int64_t counts[NUM_STATES], step_path path) {
    if (path == STEP_PATH_AVX512) {
        count_byte_states_avx512(cells, count, counts);
    } else if (path == STEP_PATH_AVX2) {
        count_byte_states_avx2(cells, count, counts);
    } else {
        count_byte_states_portable(cells, count, counts);
    }
}

int64_t count_byte_differences(const uint8_t* a, const uint8_t* b, int64_t count, step_path path) {
    if (path == STEP_PATH_AVX512) return count_byte_differences_avx512(a, b, count);
    if (path == STEP_PATH_AVX2) return count_byte_differences_avx2(a, b, count);
    return count_byte_differences_portable(a, b, count);
}

int64_t count_byte_changes(const uint8_t* now, const uint8_t* before, int64_t count, int64_t net[NUM_STATES],
                           step_path path) {
    if (path == STEP_PATH_AVX512) return count_byte_changes_avx512(now, before, count, net);
    if (path == STEP_PATH_AVX2) return count_byte_changes_avx2(now, before, count, net);
    return count_byte_changes_portable(now, before, count, net);
}
