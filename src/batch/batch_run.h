// One experiment of the batch tool, start to end: the engine's record of
// the space (rule table, cells, step memory, team), the first generation from image files or the
// random fill, then the generations on the step team, with every sample
// counted and written where the options say. A thin composition over the
// engine; start reading at run_batch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/batch_options.h"
#include "batch/count_plot.h"
#include "batch/movie_frames.h"
#include "batch/output_file.h"
#include "batch/partial_file.h"
#include "batch/progress_bar.h"
#include "space/sample_counts.h"
#include "batch/state_picture.h"
#include "space/cell_space.h"
#include "system/engine_error.h"

// The state of a run, owned by run_batch for its whole length.
struct batch_run {
    const batch_options* options;
    cell_space* space;                 // the engine's record, opened by run_batch
    std::vector<int32_t> ring_groups;  // scratch of the ring count, W x H with --rings
    picture_rows picture;
    plot_series series;
    partial_file stats;                // the --stats file while it is written (NAME.partial)
    movie_frames frames;               // the --movie's frames, kept until the end
    FILE* stats_stream;                // where rows go, or nullptr
    int32_t last_row_only;             // 1: no output option; the last row goes to standard output
    int32_t counts_wanted;             // 1: samples are counted (statistics, plot or the last row)
    int32_t counts_follow;             // 1: every generation is counted, each from the one before
    sample_counts counts;              // the last sample
    progress_bar bar;
    int64_t done;                      // generations computed so far
    int64_t number;                    // samples taken so far
    std::string rle_rule_name;   // NAME of the rule item of saved RLE files
    std::string rule_base_name;  // the rule file without its folders
};

// Called by main once with the checked options. Ends the process with
// status 0 when the run is done and everything written; a file that
// cannot be read or written ends it with its message and status 1,
// leaving no partial file.
[[noreturn]] void run_batch(const batch_options* options);

// Writes the current generation under name: as the save command does, or
// as RLE when the --save pattern ends in ".rle". Returns 1 when written, 0
// with the failure in error.
int save_sample_image(batch_run* run, const char* name, engine_error* error);
