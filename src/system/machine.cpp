// The machine's facts from the kernel: the affinity mask for the cores,
// sysfs (and the C library's cpuid tables) for the caches.
#include "system/machine.h"

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>


namespace {

// A cache size in sysfs reads like "32768K" or "1M".
int64_t parse_cache_size(const char* text) {
    char* end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    if (end == text || value <= 0) return 0;
    if (*end == 'K') return value << 10;
    if (*end == 'M') return value << 20;
    if (*end == 'G') return value << 30;
    return value;
}

// The size of cache index index of processor 0, or 0 when sysfs has none.
int64_t read_cache_index(int index) {
    char path[96];
    std::snprintf(path, sizeof path, "/sys/devices/system/cpu/cpu0/cache/index%d/size", index);
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) return 0;
    char text[32] = {0};
    int64_t bytes = std::fgets(text, sizeof text, file) != nullptr ? parse_cache_size(text) : 0;
    std::fclose(file);
    return bytes;
}

}  // namespace

int32_t count_usable_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int32_t>(online) : 1;
}

int64_t find_last_cache_bytes() {
    // The indices run through the levels from the first; the largest is
    // the last level (a processor without one shows fewer indices).
    int64_t largest = 0;
    for (int index = 0; index < 8; ++index) {
        int64_t bytes = read_cache_index(index);
        if (bytes > largest) largest = bytes;
    }
    if (largest > 0) return largest;
#if defined(_SC_LEVEL3_CACHE_SIZE)  // glibc's; emscripten's C library has no cache names
    for (int name : {_SC_LEVEL3_CACHE_SIZE, _SC_LEVEL2_CACHE_SIZE}) {
        long bytes = sysconf(name);
        if (bytes > 0) return bytes;
    }
#endif
    return FALLBACK_CACHE_BYTES;
}
