// Whole-number settings (whole_setting.h).
#include "terminal/whole_setting.h"

#include <cerrno>
#include <cstdlib>

#include "system/machine.h"
#include "terminal/console.h"

// Parses a setting's text with strtol and ends the process on a bad one; the thread count builds
// on this, taking a result of 0 as the sign to go by the cores.
int32_t read_whole_setting(const char* name, const char* setting, int32_t largest) {
    if (setting == nullptr || *setting == '\0') return 0;
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old error would reject a good
    // number.
    errno = 0;
    long value = std::strtol(setting, &end, 10);
    // strtol alone would take blanks and a sign before the digits.
    if (setting[0] < '0' || setting[0] > '9' || errno != 0 || *end != '\0' || value < 1 || value > largest) {
        end_with_message("%s must be a whole number from 1 to %d.\n", name, largest);
    }
    return static_cast<int32_t>(value);
}

int32_t read_thread_count(const char* name, const char* setting) {
    int32_t count = read_whole_setting(name, setting, MAX_STEP_THREADS);
    if (count > 0) return count;
    // Only a null or empty setting gets here, since accepted values start at 1.
    int32_t cores = count_usable_cores();
    return cores < MAX_STEP_THREADS ? cores : MAX_STEP_THREADS;
}
