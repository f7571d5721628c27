// The text of --help around CLI11's list of options: what the tool does,
// and, after the list, what it writes and its exit status, so that the
// help is complete without any other page. The details come in two parts,
// around the line of the statistics' columns.
#pragma once

// Holds the fixed wording of the help as plain string constants, which read_batch_options joins
// while it builds the CLI11 parser. The introduction becomes the parser's description; the two
// detail texts, with the result of describe_stats_columns between them, become its footer, which
// CLI11 prints after the options. This joining happens on every run, before parsing, but the text
// is written only when parsing throws CallForHelp. It goes out as an argument of "%s", so a
// percent sign here is literal and must not be doubled for printf. Nothing ties these sentences to
// the code, so a changed rule, limit or exit status must be changed here by hand.
constexpr const char* BATCH_HELP_INTRODUCTION =
    "kessarin-batch: runs the nine-state cellular automaton of kessarin without a window\n"
    "and records what happens: counts of every state, changed cells and rings for\n"
    "every sample, image files and pictures of the samples, and a plot.";

// The text must end in a newline right after its colon, because the columns' description is
// appended to it directly. Its formulas fix results that users can reproduce, so they have to stay
// in step with the sampling and the fill. For example, T=0, N=10 and K=4 give samples at 0, 4, 8
// and 10, the last one off the grid. A 50x30 region in a 200x200 space starts at column 75, row
// 85. Since z >> 11 lies between 0 and 2^53 - 1, P=0 leaves every cell 0 and P=1 makes every cell
// of the region nonzero; z & 7 then gives states 1 to 8.
constexpr const char* BATCH_HELP_DETAILS =
    "Samples: the first generation (time T, the placed images or the random fill) is\n"
    "the first sample, then every K-th generation after it (T+K, T+2K, ...); the\n"
    "last generation T+N is always sampled. Generations are counted in 64 bits.\n"
    "\n"
    "Images: the rule file is read and completed, and one to four image files are\n"
    "placed, exactly as kessarin does it: one at the centre of the space; two to\n"
    "four at the centres of the upper left, lower right, upper right and lower\n"
    "left quarters. A name ending in .rle is an RLE pattern, placed as an image\n"
    "file of its header's x columns and y rows; the cells it leaves out are 0.\n"
    "\n"
    "Random fill (--random P): a region of w x h cells (--region, default the whole\n"
    "space) with its top-left cell at column (W-w)/2, row (H-h)/2; cells outside\n"
    "it are 0. Its cells, row by row, take the outputs z of SplitMix64 started\n"
    "from the seed; a cell is nonzero when (z >> 11) < P x 2^53 (truncated), and\n"
    "its state is then 1 + (z & 7). A seed gives the same soup on every machine.\n"
    "\n"
    "Statistics (--stats): a header line, then one row per sample:\n";

// After the line of the statistics' columns (describe_stats_columns,
// stats_table.h), which is made from the columns' table.
constexpr const char* BATCH_HELP_DETAILS_AFTER_COLUMNS =
    "changed: cells whose state differs from the generation one step earlier (0 in\n"
    "the first row). ring_cells: the cells that ring highlighting marks (closed\n"
    "rings of states 2 and 3); rings: the groups those cells form, joined through\n"
    "their four edge neighbours, across the edges of the torus too.\n"
    "Without any of --stats, --census, --save, --png and --plot the header and the\n"
    "row of the last sample go to standard output.\n"
    "\n"
    "Census (--census): the ring groups of every sample counted by size (a group's\n"
    "size is its number of marked cells), as CSV in long form: a header line, then\n"
    "  generation,size,count\n"
    "one row for each size present, sorted by generation, then size; a sample\n"
    "without rings has no row. --census and --stats may not both be -. With --plot,\n"
    "a panel below the counts shows the groups of the most common sizes over the\n"
    "run (at most eight sizes, the rest summed as \"other\").\n"
    "\n"
    "Files: PATTERN holds one printf-style %d for the generation, with optional\n"
    "flags and width (out/g%06d.img); %% is a percent sign. Image files are\n"
    "written in kessarin's saved format, or as RLE when PATTERN ends in .rle: the\n"
    "whole space, its header \"x = W, y = H, rule = NAME:TW,H\" (a torus of W x H).\n"
    "Every file is written as kessarin's save writes one: it takes its name only\n"
    "when complete and on the disk, so a failed or interrupted run leaves no\n"
    "partial file.\n"
    "Folders are not created: a missing one ends the run before the first\n"
    "generation.\n"
    "\n"
    "Rule table (--export-rule FILE): the completed rules in the rule-table format\n"
    "of general viewers, every situation that changes its cell listed, under the\n"
    "NAME of FILE without its folders and .rule. Without --generations the run\n"
    "ends after it: no image file is read, nothing else is written. NAME in RLE\n"
    "headers is that NAME, or without --export-rule the rule file's name without\n"
    "folders and extension; other characters than letters, digits, - and _ are _.\n"
    "\n"
    "Threads: the step runs on --threads threads, each computing bands of the\n"
    "space; every thread count gives the same generations, counts and rings.\n"
    "The default is the number of cores this process may run on (its CPU\n"
    "affinity), so that a scheduler's allocation is respected.\n"
    "\n"
    "Progress: a one-line progress bar on standard error when it is a terminal\n"
    "and --quiet is not given. Nothing ever waits for a key.\n"
    "\n"
    "Exit status: 0 when done; 1 when a file cannot be read or written; 2 for a\n"
    "usage error (an unknown option, a bad or missing operand, a space too large\n"
    "for memory, a region larger than the space). Standard output into a pipe\n"
    "whose reader has gone ends the run by SIGPIPE (status 141), as it ends a\n"
    "filter.\n";
