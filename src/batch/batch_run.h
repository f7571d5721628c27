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
#include "space/cycle_finder.h"
#include "space/ring_groups.h"
#include "system/engine_error.h"

// The state of a run, owned by run_batch for its whole length.
struct batch_run {
    const batch_options* options;
    cell_space* space;                 // the engine's record, opened by run_batch
    std::vector<int32_t> ring_sizes;   // scratch of the census, W x H with --census
    std::vector<ring_census_entry> census;  // the last sample's, with --census
    picture_rows picture;
    plot_series series;
    partial_file stats;                // the --stats file while it is written (NAME.partial)
    movie_frames frames;               // the --movie's frames, kept until the end
    census_series census_plot;         // the plot's census panel, with --plot and --census
    FILE* stats_stream;                // where rows go, or nullptr
    partial_file census_file;          // the --census file while it is written (NAME.partial)
    FILE* census_stream;               // where census rows go, or nullptr
    int32_t last_row_only;             // 1: no output option; the last row goes to standard output
    int32_t counts_wanted;             // 1: samples are counted (statistics, plot or the last row)
    int32_t counts_follow;             // 1: every generation is counted, each from the one before
    sample_counts counts;              // the last sample
    int32_t resumed;                   // 1: the run goes on from a checkpoint (done, number)
    int64_t steps_since_count;         // generations computed since counts was counted
    int32_t cycles;                    // 1: repeats are looked for (--find-cycles, --until-cycle)
    cycle_finder finder;               // with cycles: the hashes of the generations so far
    plane_hash hash;                   //   and the current generation's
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

// Called after every sampled generation: counts it into run->counts.
// first is 1 for the first generation, which nothing changed; otherwise
// the counts follow from run->steps_since_count (0: the counts already
// hold this generation, which the cycle repeats). Sets steps_since_count
// to 0.
void count_sample(batch_run* run, int64_t generation, int first);

// Writes the sample in run->counts as sample number: its statistics row,
// plot point, image file and picture; last is 1 for the run's last one.
void write_sample(batch_run* run, int64_t number, int last);

// Computes one generation on the team and makes it current.
void step_run(batch_run* run);

// Called by run_batch after the first sample: every generation after it,
// each sample counted and written, and with cycles the repeats found,
// jumped over (--find-cycles) or ending the run (--until-cycle), with the
// same samples as a run that computes every generation. Defined in
// generation_loop.cpp.
void run_generations(batch_run* run);

// Called after each generation of a run with --checkpoint, with run->done
// and run->number up to date: the checkpoint every --checkpoint-every
// generations, and on a signal, after which the run ends by that signal.
void keep_checkpoint(batch_run* run);

// Writes the current generation under name: as the save command does, or
// as RLE when the --save pattern ends in ".rle". Returns 1 when written, 0
// with the failure in error.
int save_sample_image(batch_run* run, const char* name, engine_error* error);
