// The run of the batch tool: start-up as the interactive program does it,
// the checks of every output before the first generation, the generation
// loop, and the end.
#include "batch/batch_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "batch/checkpoint.h"
#include "batch/checkpoint_signals.h"
#include "batch/plot_title.h"
#include "batch/census_table.h"
#include "batch/stats_table.h"
#include "images/image_file.h"
#include "images/rle_file.h"
#include "rules/rule_table.h"
#include "rules/rule_table_export.h"
#include "space/cell_space.h"
#include "space/random_fill.h"
#include "space/ring_groups.h"
#include "space/step_team.h"
#include "system/file_sync.h"
#include "system/removal_on_signal.h"
#include "system/text_file.h"
#include "terminal/console.h"

namespace {

// Ends a run that cannot go on: no temporary file is left, status 1. With
// --checkpoint the statistics so far and the frames stay for --resume.
[[noreturn]] void end_run(batch_run* run) {
    clear_progress_bar(&run->bar);
    const int keep = !run->options->checkpoint_file.empty();
    abandon_partial_file(&run->stats, !keep);
    abandon_partial_file(&run->census_file, 1);  // never with --checkpoint
    close_movie_frames(&run->frames, !keep);
    end_process(1);
}

// Ends the run with the engine's message, as end_run ends it.
[[noreturn]] void end_run_on_error(batch_run* run, const engine_error* error) {
    write_message("%s", error->message);
    end_run(run);
}

// The first generation: the image list placed, or the random fill.
void make_first_generation(batch_run* run) {
    const batch_options* options = run->options;
    engine_error error;
    if (options->random_fill) {
        int32_t width = options->region_width > 0 ? options->region_width : run->space->space_width;
        int32_t height = options->region_height > 0 ? options->region_height : run->space->space_height;
        if (!fill_random_region(run->space, width, height, options->density, options->seed, &error)) {
            end_run_on_error(run, &error);
        }
        return;
    }
    std::string list = options->image_files;  // split in place
    if (!place_image_list(run->space, list.data(), &error)) end_run_on_error(run, &error);
}

// The names of a pattern's first and last files can be formed, and the
// folder of the first one exists.
void check_pattern_folder(const name_pattern* pattern, batch_run* run) {
    if (pattern->text.empty()) return;
    const int64_t first = run->options->begin;
    int64_t last;
    if (__builtin_add_overflow(first, run->options->generations, &last)) last = INT64_MAX;
    std::string bad_name;
    std::string why = check_sample_names(pattern, first, last, &bad_name);
    if (!why.empty()) {
        write_message("File name \"%s\" cannot be formed: %s.\n", bad_name.c_str(), why.c_str());
        end_run(run);
    }
    char name[SAMPLE_NAME_SIZE];
    format_sample_name(pattern, first, name);
    if (!check_folder_of(name, pattern->text.c_str())) end_run(run);
}

// Every output is found writable, as far as can be known, before the
// first generation; the statistics file and the movie's frames are
// opened, new or, after a checkpoint, cut back to where it left them.
void prepare_outputs(batch_run* run, const checkpoint_progress* progress) {
    const batch_options* options = run->options;
    check_pattern_folder(&options->save_pattern, run);
    check_pattern_folder(&options->png_pattern, run);
    for (const std::string* file : {&options->plot_file, &options->movie_file, &options->checkpoint_file}) {
        if (!file->empty() && !check_folder_of(file->c_str(), file->c_str())) end_run(run);
    }
    if (options->stats_file == "-") {
        run->stats_stream = stdout;
    } else if (!options->stats_file.empty()) {
        if (!open_partial_file(&run->stats, options->stats_file.c_str(), progress->stats_length)) end_run(run);
        run->stats_stream = run->stats.stream;
    }
    if (options->census_file == "-") {
        run->census_stream = stdout;
    } else if (!options->census_file.empty()) {
        if (!open_partial_file(&run->census_file, options->census_file.c_str(), -1)) end_run(run);
        run->census_stream = run->census_file.stream;
    }
    if (!options->movie_file.empty()) {
        const std::string store = options->checkpoint_file.empty() ? "" : get_frames_file_name(options->checkpoint_file);
        if (!open_movie_frames(&run->frames, store, options->movie_file.c_str(), progress->frames_length,
                               progress->frames_count)) {
            end_run(run);
        }
    }
    run->last_row_only = options->stats_file.empty() && options->census_file.empty() &&
                         options->save_pattern.text.empty() && options->png_pattern.text.empty() &&
                         options->plot_file.empty() && options->movie_file.empty();
    run->counts_wanted = run->stats_stream != nullptr || !options->plot_file.empty() || run->last_row_only;
    // Sampling every generation, the counts move on with the changed cells
    // alone; the last row alone is counted whole.
    run->counts_follow = run->counts_wanted && options->every == 1 && !run->last_row_only;
    if (!options->png_pattern.text.empty() || !options->movie_file.empty()) {
        set_up_picture_rows(run->space, options->cell_pixels, options->label, &run->picture);
    }
    const size_t plane = static_cast<size_t>(run->space->space_width) * run->space->space_height;
    if (run->census_stream != nullptr) run->ring_sizes.assign(plane, 0);
    if (run->stats_stream != nullptr && !progress->resumed) {
        write_stats_header(run->stats_stream, options->rings, run->cycles);
        if (run->stats.stream != nullptr && !end_partial_row(&run->stats)) end_run(run);
    }
    if (run->census_stream != nullptr) {
        write_census_header(run->census_stream);
        if (run->census_file.stream != nullptr && !end_partial_row(&run->census_file)) end_run(run);
    }
}

// The image file and picture of a sample, by their names.
void write_sample_files(batch_run* run, int64_t generation) {
    char name[SAMPLE_NAME_SIZE];
    const batch_options* options = run->options;
    if (!options->save_pattern.text.empty()) {
        format_sample_name(&options->save_pattern, generation, name);
        engine_error error;
        if (!save_sample_image(run, name, &error)) end_run_on_error(run, &error);
    }
    if (!options->png_pattern.text.empty()) {
        format_sample_name(&options->png_pattern, generation, name);
        if (!write_state_picture(run->space, run->space->cells, &run->picture, generation, name)) end_run(run);
    }
    if (run->frames.descriptor >= 0 && !add_movie_frames(&run->frames, run->space, run->space->cells, generation)) {
        end_run(run);
    }
}

// The ring marks of the current generation, and their groups: counted
// into the sample's counts, and with --census by size into run->census.
// The groups take the marks' second plane, which holds only a copy of the
// marks for a screen: the batch tool has none, and a W x H scratch fewer
// is 4 bytes a cell less with --rings.
void count_sample_rings(batch_run* run) {
    cell_space* space = run->space;
    compute_ring_marks_on_team(space, space->cells, space->ring_marks, space->team);
    int32_t* groups = space->ring_marks + static_cast<size_t>(space->space_width) * space->space_height;
    const ring_group_count rings =
        run->census_stream != nullptr
            ? count_ring_census(space, space->ring_marks, groups, run->ring_sizes.data(), &run->census)
            : count_ring_groups(space, space->ring_marks, groups);
    run->counts.rings = rings.groups;
    run->counts.ring_cells = rings.cells;
}

}  // namespace

void count_sample(batch_run* run, int64_t generation, int first) {
    sample_counts* counts = &run->counts;
    cell_space* space = run->space;
    counts->generation = generation;
    counts->cycle_start = run->cycles && run->finder.period > 0 ? run->options->begin + run->finder.start : 0;
    counts->cycle_period = run->cycles ? run->finder.period : 0;
    const int64_t steps = run->steps_since_count;
    run->steps_since_count = 0;
    if (!first && steps == 0) return;  // nothing moved since the last count: it holds
    if (run->counts_wanted) {
        if (first) {
            counts->changed = 0;
            count_states(space, space->cells, counts);
        } else if (run->counts_follow && steps == 1) {
            count_changes(space, space->cells, &space->memory, counts);
        } else {
            counts->changed = count_changed_cells(space, space->cells, &space->memory);
            count_states(space, space->cells, counts);
        }
    }
    if ((run->options->rings && run->counts_wanted) || run->census_stream != nullptr) count_sample_rings(run);
}

void write_sample(batch_run* run, int64_t number, int last) {
    const sample_counts* counts = &run->counts;
    // Rows on standard output may share the terminal with the bar: it
    // steps aside for them and comes back at its next drawing.
    if (run->stats_stream == stdout || run->census_stream == stdout) clear_progress_bar(&run->bar);
    if (run->stats_stream != nullptr) write_stats_row(run->stats_stream, counts, run->options->rings, run->cycles);
    if (run->stats.stream != nullptr && !end_partial_row(&run->stats)) end_run(run);
    if (run->census_stream != nullptr) write_census_rows(run->census_stream, counts->generation, run->census);
    if (run->census_file.stream != nullptr && !end_partial_row(&run->census_file)) end_run(run);
    // A closed pipe ends the run by SIGPIPE, as it ends a filter; where
    // SIGPIPE is ignored, the failed write ends it here, not at the end.
    if ((run->stats_stream == stdout || run->census_stream == stdout) && std::ferror(stdout)) {
        write_message("Standard output cannot be written.\n");
        end_run(run);
    }
    if (!run->options->plot_file.empty()) add_plot_sample(&run->series, number, counts, last);
    if (!run->options->plot_file.empty() && run->census_stream != nullptr) {
        add_census_sample(&run->census_plot, number, counts->generation, run->census, last);
    }
    write_sample_files(run, counts->generation);
}

void step_run(batch_run* run) {
    step_cell_space(run->space);
    ++run->steps_since_count;
}

namespace {

// Removes the checkpoint and puts its folder on the disk, so that after
// a reboot too it is gone before anything it counts is renamed or removed.
void remove_checkpoint(const std::string& checkpoint) {
    if (std::remove(checkpoint.c_str()) != 0) return;
    const std::string folder = std::filesystem::path(checkpoint).parent_path().string();
    const int descriptor = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    sync_folder(descriptor);
    close(descriptor);
}

// The statistics and the census, complete, under their names.
void name_tables(batch_run* run) {
    if (run->stats.stream != nullptr && !finish_partial_file(&run->stats)) end_run(run);
    if (run->census_file.stream != nullptr && !finish_partial_file(&run->census_file)) end_run(run);
}

// Called by finish_outputs with --checkpoint when every output is written
// and on the disk, the statistics still in NAME.partial: the checkpoint
// goes first, then the frames, then NAME.partial takes its name. So a
// checkpoint is never on the disk without the NAME.partial and the frames
// it counts, whether a kill lands here or a plot or movie failed before
// (a kill after the checkpoint went leaves none, and a resume starts
// afresh, to the same files).
void end_checkpointed_run(batch_run* run) {
    remove_checkpoint(run->options->checkpoint_file);
    close_movie_frames(&run->frames, 1);
    name_tables(run);
}

// What is left after the last generation: the statistics put under their
// name (with --checkpoint only on the disk, and named last), the plot
// drawn, the movie encoded, the checkpoint removed, the last row where no
// output was asked for. A signal meanwhile is only noted (with
// --checkpoint): the run is complete when it ends.
void finish_outputs(batch_run* run) {
    clear_progress_bar(&run->bar);
    const batch_options* options = run->options;
    if ((run->stats_stream == stdout || run->census_stream == stdout) &&
        (std::fflush(stdout) != 0 || std::ferror(stdout))) {
        write_message("Standard output cannot be written.\n");
        end_run(run);
    }
    const int checkpointed = !options->checkpoint_file.empty();
    // Without a checkpoint the tables take their names at once, so that a
    // plot or movie that fails leaves them whole; with one they wait in
    // NAME.partial beside it, for a resume.
    if (checkpointed && run->stats.stream != nullptr && !sync_partial_file(&run->stats)) end_run(run);
    if (!checkpointed) name_tables(run);
    if (!options->plot_file.empty()) {
        const plot_settings settings = {make_plot_title(options), options->plot_log,
                                        run->census_stream != nullptr ? &run->census_plot : nullptr};
        if (!draw_count_plot(&run->series, &settings, options->plot_file.c_str())) end_run(run);
    }
    if (run->frames.descriptor >= 0 &&
        !encode_movie_frames(&run->frames, run->space, &run->picture, options->movie_file.c_str(), options->fps)) {
        end_run(run);
    }
    if (checkpointed) {
        end_checkpointed_run(run);
    } else {
        close_movie_frames(&run->frames, 1);
    }
    if (run->last_row_only) {
        write_stats_header(stdout, run->options->rings, run->cycles);
        write_stats_row(stdout, &run->counts, run->options->rings, run->cycles);
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            write_message("Standard output cannot be written.\n");
            end_process(1);
        }
    }
}

// Called first by run_batch: every member of the run at its start, the
// rule names of saved RLE files and exported tables.
void set_up_run(batch_run* run, const batch_options* options) {
    run->options = options;
    run->space = nullptr;
    run->stats_stream = nullptr;
    run->census_stream = nullptr;
    run->bar = {};
    run->done = 0;
    run->number = 0;
    run->counts = {};
    run->steps_since_count = 0;
    run->cycles = options->find_cycles || options->until_cycle;
    set_up_plot_series(&run->series, options->rings);
    // The exported table and the RLE files of one run name the same rule,
    // so that a viewer finds the table by the name in the header.
    run->rle_rule_name = options->export_rule_file.empty()
                             ? get_rule_file_rule_name(options->rule_file.c_str())
                             : get_export_rule_name(options->export_rule_file.c_str());
    run->rule_base_name = get_base_name(options->rule_file.c_str());
}

// The completed table as --export-rule asks; a failure ends the run.
void export_rule(batch_run* run) {
    const batch_options* options = run->options;
    engine_error error;
    if (!export_rule_table(run->space->rule_table, options->export_rule_file.c_str(), run->rle_rule_name.c_str(),
                           options->rule_file.c_str(), &error)) {
        end_run_on_error(run, &error);
    }
}

}  // namespace

void keep_checkpoint(batch_run* run) {
    const int signal_number = take_ending_signal();
    const int64_t every = run->options->checkpoint_every;
    if (signal_number == 0 && (every == 0 || run->done % every != 0)) return;
    clear_progress_bar(&run->bar);
    if (run->stats_stream == stdout) std::fflush(stdout);
    if (!write_checkpoint(run)) end_run(run);
    if (signal_number == 0) return;
    abandon_partial_file(&run->stats, 0);
    close_movie_frames(&run->frames, 0);
    end_by_signal(signal_number);
    end_process(1);
}


int save_sample_image(batch_run* run, const char* name, engine_error* error) {
    const cell_space* space = run->space;
    if (!is_rle_file_name(run->options->save_pattern.text.c_str())) {
        return write_image(space, space->cells, name, error);
    }
    rle_origin origin{run->rle_rule_name.c_str(), run->rule_base_name.c_str(),
                      static_cast<uint64_t>(run->counts.generation)};
    return write_rle(space, space->cells, name, &origin, error);
}

void run_batch(const batch_options* options) {
    batch_run run;
    set_up_run(&run, options);
    // From here on, a signal is only noted: the checkpoint after the first
    // generation is written before the run ends by it.
    if (!options->checkpoint_file.empty()) catch_ending_signals();
    engine_error error;
    run.space = open_cell_space(options->space_width, options->space_height, 1, &error);
    if (run.space == nullptr) end_on_engine_error(&error);
    const text_source rule = make_file_source(options->rule_file.c_str());
    if (!load_space_rules(run.space, &rule, &error)) end_on_engine_error(&error);
    if (!options->export_rule_file.empty() && !options->generations_given) {
        export_rule(&run);  // the table alone: no image is read, nothing else written
        end_process(0);
    }
    checkpoint_progress progress;
    const int resumed = options->resume && read_checkpoint(&run, &progress);
    if (resumed) {
        forget_step_memory(&run.space->memory);  // the cells came from the file: every tile is computed
    } else {
        make_first_generation(&run);
    }
    prepare_outputs(&run, &progress);
    if (!options->export_rule_file.empty()) export_rule(&run);
    // The team's threads are made with the ending signals blocked, so
    // that only this thread takes them: where it holds them (a write of
    // whole rows) they wait.
    const sigset_t signals = hold_ending_signals();
    if (!set_cell_space_threads(run.space, options->threads, &error)) end_run_on_error(&run, &error);
    release_ending_signals(&signals);
    start_progress_bar(&run.bar, options->quiet, options->begin, options->generations);

    run.resumed = resumed;
    run_generations(&run);
    finish_outputs(&run);
    close_cell_space(run.space);
    end_process(0);
}
