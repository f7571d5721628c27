// Facts of the machine the program runs on, read once where they are
// needed: the cores this process may run on and the size of the last
// cache level. The front ends take their thread counts from here (the
// window through read_thread_count, terminal/whole_setting.h, the batch tool from
// count_usable_cores); the cache size is there for loops that decide by
// it.
#pragma once

#include <cstdint>

// The number of processors this process may run on: its CPU affinity
// (sched_getaffinity), so that a scheduler's allocation or a taskset is
// respected. At least 1.
int32_t count_usable_cores();

// The most threads a team may have.
constexpr int32_t MAX_STEP_THREADS = 1024;

// The size in bytes of the largest cache of the processor that runs this
// process (its last level, usually shared by several cores), from sysfs,
// else from the C library (cpuid), else FALLBACK_CACHE_BYTES.
int64_t find_last_cache_bytes();

// Taken when the machine says nothing of its caches: a common size of a
// server's shared last-level cache.
constexpr int64_t FALLBACK_CACHE_BYTES = int64_t{32} << 20;
