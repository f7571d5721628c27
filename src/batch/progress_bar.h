// The progress bar of a run: one line on standard error (generation,
// percent, generations a second, time left), only when standard error is a
// terminal and --quiet is not given, redrawn at most ten times a second and
// cleared at the end. Everything of the terminal goes through here.
#pragma once

#include <cstdint>

struct progress_bar {
    int32_t shown;         // 1 when the bar is drawn at all
    int32_t drawn;         // 1 while a line is on the terminal
    int64_t first;         // the generation of the first sample
    int64_t total;         // generations to compute
    double start_seconds;  // monotonic time at the start
    double last_draw;      // monotonic time of the last drawing
};

// Called once before the first generation.
void start_progress_bar(progress_bar* bar, int32_t quiet, int64_t first, int64_t total);

// Called after every generation with the generations done so far; draws
// only when a tenth of a second has passed since the last drawing.
void show_progress(progress_bar* bar, int64_t done);

// Called at the end, and before any message: clears the line.
void clear_progress_bar(progress_bar* bar);
