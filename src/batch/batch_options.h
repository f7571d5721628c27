// The batch tool's command line: one record of every setting, filled from
// GNU-style options by read_batch_options. A usage error (an unknown option,
// a bad or missing operand, a space too large for memory) ends the process
// with status 2 and a message that names it; --help and --version end it
// with status 0. Start reading at read_batch_options.
#pragma once

#include <cstdint>
#include <string>

#include "batch/name_pattern.h"

struct batch_options {
    std::string rule_file = "rulekess";
    std::string image_files = "13-2.img";  // comma-separated, one to four names
    int32_t random_fill = 0;               // 1: --random instead of image files
    double density = 0.0;                  // P of --random, 0 to 1
    int32_t region_width = 0;              // the region of --random; the whole space
    int32_t region_height = 0;             // when 0
    uint64_t seed = 1;
    int32_t space_width = 200;
    int32_t space_height = 200;
    int64_t begin = 0;          // time of the first generation
    int64_t generations = 1000; // generations computed after it
    int32_t generations_given = 0;  // 1: --generations was on the command line
    int32_t threads = 1;        // set to the usable cores when not given
    int64_t every = 1;          // sample every this many generations
    std::string stats_file;     // empty: none; "-": standard output
    int32_t rings = 0;          // 1: the ring columns
    std::string census_file;    // empty: none; "-": standard output
    name_pattern save_pattern;  // empty text: no image files
    name_pattern png_pattern;   // empty text: no pictures
    int32_t cell_pixels = 2;    // block size of the pictures
    std::string plot_file;      // empty: no plot
    int32_t plot_log = 0;       // 1: logarithmic count axes on the plot
    int32_t label = 0;          // 1: the generation written into pictures and movie frames
    std::string movie_file;     // empty: no movie; .mp4, .webm or .gif
    int32_t fps = 25;           // frames a second of the movie
    std::string checkpoint_file;   // empty: no checkpoints
    int64_t checkpoint_every = 0;  // generations between checkpoints; 0: only on a signal
    int32_t resume = 0;            // 1: go on from the checkpoint when it exists
    int32_t quiet = 0;          // 1: no progress bar
    int32_t find_cycles = 0;    // 1: a repeat is looked for and jumped over (--find-cycles)
    int32_t until_cycle = 0;    // 1: a repeat is looked for and ends the run (--until-cycle)
    std::string export_rule_file;  // empty: no rule table exported
};

// The version that --version prints.
extern const char* const BATCH_VERSION_TEXT;

// Called once by main with its arguments. Fills options, all other
// settings at their defaults; returns only when the command line is good.
void read_batch_options(batch_options* options, int argc, char** argv);

// Ends the process with status 2 after "kessarin-batch: " what and a
// pointer to --help. Used for every usage error, also after parsing.
[[noreturn]] void end_with_usage_error(const std::string& what);
