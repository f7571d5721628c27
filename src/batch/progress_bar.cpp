// The progress bar: carriage return, the line, an erase to its end, and a
// carriage return again.
#include "batch/progress_bar.h"

#include <time.h>

#include <cstdio>

#include "terminal/console.h"

namespace {

// A tenth of a second between drawings.
constexpr double REDRAW_SECONDS = 0.1;
// The bar's length in characters: the whole line stays under 80.
constexpr int BAR_LENGTH = 24;

// Seconds of the monotonic clock, which no change of the time of day moves.
double get_monotonic_seconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Writes the bar for done generations at time now over the line the last
// one took.
void draw_bar(progress_bar* bar, int64_t done, double now) {
    double fraction = bar->total > 0 ? static_cast<double>(done) / static_cast<double>(bar->total) : 1.0;
    double elapsed = now - bar->start_seconds;
    double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0.0;
    char filled[BAR_LENGTH + 1];
    int full = static_cast<int>(fraction * BAR_LENGTH);
    for (int i = 0; i < BAR_LENGTH; ++i) filled[i] = i < full ? '#' : '.';
    filled[BAR_LENGTH] = '\0';
    char left[32] = "--:--";
    if (rate > 0) {
        long seconds = static_cast<long>(static_cast<double>(bar->total - done) / rate);
        std::snprintf(left, sizeof left, "%ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    }
    // The cursor goes back to the start of the line, so that a message of a
    // failed file written meanwhile starts there and not behind the bar.
    write_message("\r[%s] %lld %3d%% %.0f gen/s %s left\033[K\r", filled,
                  static_cast<long long>(bar->first + done), static_cast<int>(fraction * 100), rate, left);
    bar->drawn = 1;
}

}  // namespace

void start_progress_bar(progress_bar* bar, int32_t quiet, int64_t first, int64_t total) {
    bar->shown = !quiet && is_message_terminal();
    bar->drawn = 0;
    bar->first = first;
    bar->total = total;
    bar->start_seconds = get_monotonic_seconds();
    bar->last_draw = bar->start_seconds;
}

void show_progress(progress_bar* bar, int64_t done) {
    if (!bar->shown) return;
    double now = get_monotonic_seconds();
    if (now - bar->last_draw < REDRAW_SECONDS) return;
    bar->last_draw = now;
    draw_bar(bar, done, now);
}

void clear_progress_bar(progress_bar* bar) {
    if (bar->drawn) write_message("\r\033[K");
    bar->drawn = 0;
}
