// The command line of the batch tool, read with CLI11. Every operand is
// taken as text and checked here, so that each bad value gets a message
// that names the option, the value and what it may be.
#include "batch/batch_options.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "batch/batch_help.h"
#include "batch/movie_file.h"
#include "batch/stats_table.h"
#include "terminal/console.h"
#include "system/machine.h"

const char* const BATCH_VERSION_TEXT = "kessarin-batch " KESSARIN_VERSION "\n";

namespace {

// Every element index of the two planes is a signed 32-bit number in the
// engine, so 2 x W x H must fit one.
constexpr int64_t MAX_PLANE_ELEMENTS = INT32_MAX;
// Bytes a cell costs: two arrays of two planes of 32-bit values, with
// --rings one more 32-bit value for grouping the marks, and with --census
// another for the groups' sizes.
constexpr int64_t BYTES_A_CELL = 16;
constexpr int64_t RING_BYTES_A_CELL = 4;
constexpr int64_t CENSUS_BYTES_A_CELL = 8;
// libpng takes pictures up to this many pixels a side.
constexpr int64_t MAX_PICTURE_SIDE = 0x7fffffff;
// More threads than the kernel's largest CPU set can gain nothing.
constexpr int64_t MAX_THREADS = CPU_SETSIZE;

// The options as CLI11 gives them: text, checked afterwards.
struct option_texts {
    std::string random, region, seed, space, begin, generations, threads, every, save, png, cell, fps,
        checkpoint_every;
    bool rings = false;  // the switches: given or not, and no value of their own
    bool quiet = false;
    bool plot_log = false;
    bool label = false;
    bool resume = false;
    bool find_cycles = false;
    bool until_cycle = false;
};

// A whole decimal number from minimum to maximum, or a usage error.
int64_t read_number(const std::string& option, const std::string& text, int64_t minimum,
                    int64_t maximum) {
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < minimum ||
        value > maximum) {
        end_with_usage_error(option + ": \"" + text + "\" is not a whole number from " +
                             std::to_string(minimum) + " to " + std::to_string(maximum));
    }
    return value;
}

// The operand of --seed: a whole number of 64 bits, nothing around it;
// anything else ends the run as a usage error.
uint64_t read_seed(const std::string& text) {
    uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        end_with_usage_error("--seed: \"" + text + "\" is not a whole number from 0 to 18446744073709551615");
    }
    return value;
}

// The operand of --random: a number from 0 to 1 and nothing after it;
// anything else ends the run as a usage error.
double read_density(const std::string& text) {
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(value >= 0.0 && value <= 1.0)) {
        end_with_usage_error("--random: \"" + text + "\" is not a number from 0 to 1");
    }
    return value;
}

// "WxH" with both sides from 1 to 2^31 - 1.
void read_size(const std::string& option, const std::string& text, int32_t* width, int32_t* height) {
    size_t x = text.find('x');
    if (x == std::string::npos) {
        end_with_usage_error(option + ": \"" + text + "\" is not of the form WIDTHxHEIGHT");
    }
    *width = static_cast<int32_t>(read_number(option + " width", text.substr(0, x), 1, INT32_MAX));
    *height = static_cast<int32_t>(read_number(option + " height", text.substr(x + 1), 1, INT32_MAX));
}

// The PATTERN operand of option into pattern; a bad one ends the run as a
// usage error that names the option.
void read_pattern(const std::string& option, const std::string& text, name_pattern* pattern) {
    std::string wrong = read_name_pattern(text, pattern);
    if (!wrong.empty()) end_with_usage_error(option + ": " + wrong);
}

// The space must fit the engine's plane indices and the memory this
// process may have: the machine's, and what an allocation of the whole
// size finds (a limit of the address space shows there). The probe is
// given back at once; its pages are never touched.
void check_space_size(const batch_options* options) {
    int64_t cells = static_cast<int64_t>(options->space_width) * options->space_height;
    std::string space = std::to_string(options->space_width) + "x" + std::to_string(options->space_height);
    if (2 * cells > MAX_PLANE_ELEMENTS) {
        end_with_usage_error("--space: " + space + " is too large (at most " +
                             std::to_string(MAX_PLANE_ELEMENTS / 2) + " cells)");
    }
    const int64_t ring_bytes = !options->census_file.empty() ? CENSUS_BYTES_A_CELL
                               : options->rings               ? RING_BYTES_A_CELL
                                                              : 0;
    const int64_t bytes = cells * (BYTES_A_CELL + ring_bytes);
    long pages = sysconf(_SC_PHYS_PAGES);
    long page_size = sysconf(_SC_PAGE_SIZE);
    bool fits = !(pages > 0 && page_size > 0 && bytes > static_cast<int64_t>(pages) * page_size);
    if (fits) {
        // Kept in a volatile: a compiler may otherwise drop an allocation
        // that is only tested and freed, and take it as granted (clang does).
        void* volatile probe = std::malloc(static_cast<size_t>(bytes));
        fits = probe != nullptr;
        std::free(probe);
    }
    if (!fits) end_with_usage_error("--space: " + space + " needs more memory than this process can have");
}

// What only the values together can say.
void check_combinations(const batch_options* options, const CLI::App& app) {
    if (options->random_fill && app.count("--image") > 0) {
        end_with_usage_error("--random and --image cannot be used together");
    }
    if (options->census_file == "-" && options->stats_file == "-") {
        end_with_usage_error("--census and --stats cannot both be standard output");
    }
    if (!options->random_fill && app.count("--region") > 0) {
        end_with_usage_error("--region needs --random");
    }
    if (options->region_width > options->space_width || options->region_height > options->space_height) {
        end_with_usage_error("--region: larger than the space");
    }
    if (options->resume && options->checkpoint_file.empty()) end_with_usage_error("--resume needs --checkpoint");
    // A checkpoint keeps no cycle finder yet: a resumed run would not jump
    // where the uninterrupted one does.
    if (!options->checkpoint_file.empty() && (options->find_cycles || options->until_cycle)) {
        end_with_usage_error("--checkpoint cannot be used with --find-cycles or --until-cycle");
    }
    // A checkpoint keeps no census series: a resumed run's census and plot
    // would lack the samples before it.
    if (!options->checkpoint_file.empty() && !options->census_file.empty()) {
        end_with_usage_error("--checkpoint cannot be used with --census");
    }
    if (options->checkpoint_every > 0 && options->checkpoint_file.empty()) {
        end_with_usage_error("--checkpoint-every needs --checkpoint");
    }
    if ((!options->png_pattern.text.empty() || !options->movie_file.empty()) &&
        (static_cast<int64_t>(options->space_width) * options->cell_pixels > MAX_PICTURE_SIDE ||
         static_cast<int64_t>(options->space_height) * options->cell_pixels > MAX_PICTURE_SIDE)) {
        end_with_usage_error("--cell: pictures of more than 2147483647 pixels a side cannot be written");
    }
    if (!options->movie_file.empty() &&
        (static_cast<int64_t>(options->space_width) * options->cell_pixels > MAX_MOVIE_SIDE ||
         static_cast<int64_t>(options->space_height) * options->cell_pixels > MAX_MOVIE_SIDE)) {
        end_with_usage_error("--cell: movie frames of more than " + std::to_string(MAX_MOVIE_SIDE) +
                             " pixels a side cannot be encoded");
    }
    check_space_size(options);
}

// Called once before parsing: every option, its help line and where its
// operand goes (into options directly, or into texts for the operands that
// are checked after parsing).
void declare_options(CLI::App* app, batch_options* options, option_texts* texts) {
    app->option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app->set_help_flag("-h,--help", "print this text and exit");
    app->set_version_flag("--version", std::string(BATCH_VERSION_TEXT, std::strlen(BATCH_VERSION_TEXT) - 1),
                          "print the version and exit");
    app->add_option("-r,--rule", options->rule_file, "the rule file (default rulekess)")->type_name("FILE");
    app->add_option("-i,--image", options->image_files,
                    "one to four image or RLE (.rle) files, comma-separated (default 13-2.img)")
        ->type_name("LIST");
    app->add_option("--random", texts->random, "fill a region at random instead, density P from 0 to 1")
        ->type_name("P");
    app->add_option("--region", texts->region, "the region --random fills, centred (default the space)")
        ->type_name("WxH");
    app->add_option("--seed", texts->seed, "seed of --random, 0 to 2^64-1 (default 1)")->type_name("S");
    app->add_option("-s,--space", texts->space, "cells in a row and rows (default 200x200)")->type_name("WxH");
    app->add_option("-b,--begin", texts->begin, "time of the first generation, 0 to 2^31-1 (default 0)")
        ->type_name("T");
    app->add_option("-n,--generations", texts->generations, "generations to compute, 0 or more (default 1000)")
        ->type_name("N");
    app->add_option("-t,--threads", texts->threads, "threads of the step (default: the usable cores)")
        ->type_name("N");
    app->add_option("--every", texts->every, "sample every K generations (default 1)")->type_name("K");
    app->add_option("--stats", options->stats_file, "CSV statistics of every sample, - for standard output")
        ->type_name("FILE");
    app->add_flag("--rings", texts->rings, "add the columns rings and ring_cells to the statistics")
        ->disable_flag_override();
    app->add_option("--census", options->census_file,
                    "CSV census of the rings by size of every sample, - for standard output")
        ->type_name("FILE");
    app->add_option("--save", texts->save, "image file of every sample, e.g. out/g%06d.img; RLE when it ends in .rle")
        ->type_name("PATTERN");
    app->add_option("--png", texts->png, "PNG picture of every sample, e.g. out/g%06d.png")->type_name("PATTERN");
    app->add_option("--cell", texts->cell, "pixels a side of a cell in --png pictures and --movie frames (default 2)")->type_name("P");
    app->add_option("--plot", options->plot_file, "PNG plot of the counts of the states that occur, and the changed cells")
        ->type_name("FILE");
    app->add_flag("--plot-log", texts->plot_log, "logarithmic count axes on the plot")->disable_flag_override();
    app->add_flag("--label", texts->label, "the generation written into each picture and movie frame")
        ->disable_flag_override();
    app->add_option("--movie", options->movie_file, MOVIE_HELP)->type_name("FILE");
    app->add_option("--fps", texts->fps, "frames a second of the movie (default 25)")->type_name("N");
    app->add_option("--checkpoint", options->checkpoint_file,
                    "keep the state needed to go on in FILE, on a signal and every --checkpoint-every")
        ->type_name("FILE");
    app->add_option("--checkpoint-every", texts->checkpoint_every,
                    "generations between checkpoints (default: only on a signal)")
        ->type_name("K");
    app->add_flag("--resume", texts->resume, "go on from the --checkpoint file when it exists")
        ->disable_flag_override();
    app->add_flag("-q,--quiet", texts->quiet, "no progress bar")->disable_flag_override();
    app->add_flag("--find-cycles", texts->find_cycles,
                  "find a repeat of an earlier generation and skip the repeats; adds cycle_start and cycle_period")
        ->disable_flag_override();
    app->add_flag("--until-cycle", texts->until_cycle,
                  "end the run at the first generation that repeats an earlier one; adds the same columns")
        ->disable_flag_override();
    app->add_option("--export-rule", options->export_rule_file,
                    "the completed rule table for other viewers, NAME.rule")->type_name("FILE");
}

// Turns the texts into values, each checked on its own.
void read_texts(batch_options* options, const option_texts* texts, const CLI::App& app) {
    options->rings = texts->rings;
    options->quiet = texts->quiet;
    options->plot_log = texts->plot_log;
    options->label = texts->label;
    options->resume = texts->resume;
    if (app.count("--fps") > 0) options->fps = static_cast<int32_t>(read_number("--fps", texts->fps, 1, 1000));
    if (app.count("--checkpoint-every") > 0) {
        options->checkpoint_every = read_number("--checkpoint-every", texts->checkpoint_every, 1, INT64_MAX);
    }
    if (app.count("--movie") > 0) {
        std::string wrong = check_movie_name(options->movie_file);
        if (!wrong.empty()) end_with_usage_error("--movie: " + wrong);
    }
    if (app.count("--checkpoint") > 0 && options->checkpoint_file.empty()) {
        end_with_usage_error("--checkpoint: an empty file name");
    }
    options->find_cycles = texts->find_cycles;
    options->until_cycle = texts->until_cycle;
    if (app.count("--random") > 0) {
        options->random_fill = 1;
        options->density = read_density(texts->random);
    }
    if (app.count("--region") > 0) read_size("--region", texts->region, &options->region_width, &options->region_height);
    if (app.count("--seed") > 0) options->seed = read_seed(texts->seed);
    if (app.count("--space") > 0) read_size("--space", texts->space, &options->space_width, &options->space_height);
    if (app.count("--begin") > 0) options->begin = read_number("--begin", texts->begin, 0, INT32_MAX);
    if (app.count("--generations") > 0) {
        options->generations = read_number("--generations", texts->generations, 0, INT64_MAX - options->begin);
        options->generations_given = 1;
    }
    options->threads = app.count("--threads") > 0
                           ? static_cast<int32_t>(read_number("--threads", texts->threads, 1, MAX_THREADS))
                           : count_usable_cores();
    if (app.count("--every") > 0) options->every = read_number("--every", texts->every, 1, INT64_MAX);
    if (app.count("--save") > 0) read_pattern("--save", texts->save, &options->save_pattern);
    if (app.count("--png") > 0) read_pattern("--png", texts->png, &options->png_pattern);
    if (app.count("--cell") > 0) {
        options->cell_pixels = static_cast<int32_t>(read_number("--cell", texts->cell, 1, INT32_MAX));
    }
    if (app.count("--stats") > 0 && options->stats_file.empty()) end_with_usage_error("--stats: an empty file name");
    if (app.count("--census") > 0 && options->census_file.empty()) {
        end_with_usage_error("--census: an empty file name");
    }
    if (app.count("--plot") > 0 && options->plot_file.empty()) end_with_usage_error("--plot: an empty file name");
    if (app.count("--export-rule") > 0 && options->export_rule_file.empty()) {
        end_with_usage_error("--export-rule: an empty file name");
    }
}

}  // namespace

void end_with_usage_error(const std::string& what) {
    write_message("kessarin-batch: %s\nTry 'kessarin-batch --help' for more information.\n", what.c_str());
    end_process(2);
}

void read_batch_options(batch_options* options, int argc, char** argv) {
    CLI::App app(BATCH_HELP_INTRODUCTION, "kessarin-batch");
    app.footer(std::string(BATCH_HELP_DETAILS) + describe_stats_columns() + BATCH_HELP_DETAILS_AFTER_COLUMNS);
    option_texts texts;
    declare_options(&app, options, &texts);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        write_output("%s", app.help().c_str());
        end_process(0);
    } catch (const CLI::CallForVersion&) {
        write_output("%s", BATCH_VERSION_TEXT);
        end_process(0);
    } catch (const CLI::ParseError& error) {
        end_with_usage_error(error.what());
    }
    read_texts(options, &texts, app);
    check_combinations(options, app);
}
