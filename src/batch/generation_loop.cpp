// The generations of a batch run after the first sample. Without cycles
// every generation is computed. With cycles (--find-cycles, --until-cycle)
// each generation's plane hash is looked up among the last ones
// (space/cycle_finder.h); a repeat of generation G at G + P is confirmed
// against a copy of the plane one period later. --until-cycle ends the
// run at the repeat G + P: it steps one period ahead to confirm, then
// rewinds to the copy. --find-cycles jumps once the cycle is confirmed at
// generation C: generation C + k is generation C + (k mod P), so each
// later sample is reached by at most P - 1 further generations, and its
// outputs are those of the generation it repeats, under its own number.
#include <cstring>

#include "batch/batch_run.h"
#include "space/cell_space.h"

namespace {

int64_t count_plane_cells(const batch_run* run) {
    return static_cast<int64_t>(run->space->space_width) * run->space->space_height;
}

const cell_state* current_plane(const batch_run* run) {
    return run->space->cells + run->space->current_plane;
}

// Whether generation done (counted from the first) is sampled.
int is_sample(const batch_run* run, int64_t done) {
    return done == run->options->generations || (done % run->options->every == 0 && !run->last_row_only);
}

// The generation after done that is sampled next (the last one at most).
int64_t find_next_sample(const batch_run* run, int64_t done) {
    const int64_t left = run->options->generations - done;
    if (run->last_row_only) return run->options->generations;
    const int64_t to_next = run->options->every - done % run->options->every;
    return to_next >= left ? run->options->generations : done + to_next;
}

// Called with --until-cycle at a candidate repeat (the current generation
// repeats by its hashes an earlier one): its counts are taken now, while
// the generation before is still there; one period is computed ahead
// and compared with the kept copy; then the plane is the candidate again
// and the step memory forgotten, so that the run goes on from it exactly
// when the planes differed. Returns 1 when the cycle is confirmed.
int look_one_period_ahead(batch_run* run, int64_t done) {
    count_sample(run, run->options->begin + done, 0);
    for (int64_t i = 0; i < run->finder.candidate_period; ++i) step_run(run);
    const int confirmed = confirm_cycle_candidate(&run->finder, current_plane(run));
    std::memcpy(run->space->cells + run->space->current_plane, run->finder.copy.data(),
                static_cast<size_t>(count_plane_cells(run)) * sizeof(cell_state));
    forget_step_memory(&run->space->memory);
    run->steps_since_count = 0;
    if (confirmed) {
        // The counts were taken before the cycle was known.
        run->counts.cycle_start = run->options->begin + run->finder.start;
        run->counts.cycle_period = run->finder.period;
    }
    return confirmed;
}

// Called with --find-cycles once the cycle is confirmed at generation
// done, after its sample: the samples after it, each reached from the
// last by the generations between their places in the cycle.
void jump_through_cycle(batch_run* run, int64_t done, int64_t number) {
    const int64_t period = run->finder.period;
    const int64_t confirmed_at = done;
    int64_t phase = 0;  // the current plane is generation confirmed_at + phase
    while (done < run->options->generations) {
        done = find_next_sample(run, done);
        const int64_t wanted = (done - confirmed_at) % period;
        for (int64_t steps = (wanted - phase + period) % period; steps > 0; --steps) step_run(run);
        phase = wanted;
        count_sample(run, run->options->begin + done, 0);
        write_sample(run, number++, done == run->options->generations);
        show_progress(&run->bar, done);
    }
}

// With cycles: the hash moved on to the current generation and looked up.
cycle_event observe(batch_run* run, int64_t done) {
    if (run->finder.period > 0) return CYCLE_NONE;
    update_plane_hash_on_team(run->space, run->space->cells, &run->space->memory, run->space->team, &run->hash);
    return observe_generation(&run->finder, done, run->hash, current_plane(run));
}

}  // namespace

void run_generations(batch_run* run) {
    const batch_options* options = run->options;
    if (run->cycles) {
        start_cycle_finder(&run->finder, count_plane_cells(run));
        run->hash = hash_plane(current_plane(run), count_plane_cells(run));
        observe_generation(&run->finder, 0, run->hash, current_plane(run));
    }
    int64_t number = run->number;
    if (!run->resumed) {
        count_sample(run, options->begin, 1);
        write_sample(run, number++, options->generations == 0);
    }
    for (int64_t done = run->done; done < options->generations;) {
        ++done;  // counted here, so that the last generation of any N is no overflow
        step_run(run);
        const cycle_event event = run->cycles ? observe(run, done) : CYCLE_NONE;
        if (event == CYCLE_CANDIDATE && options->until_cycle && look_one_period_ahead(run, done)) {
            write_sample(run, number++, 1);
            show_progress(&run->bar, done);
            return;
        }
        if (is_sample(run, done)) {
            count_sample(run, options->begin + done, 0);
            write_sample(run, number++, done == options->generations);
        }
        show_progress(&run->bar, done);
        run->done = done;
        run->number = number;
        if (!options->checkpoint_file.empty() && done != options->generations) keep_checkpoint(run);
        if (event == CYCLE_CONFIRMED && !options->until_cycle) {
            jump_through_cycle(run, done, number);
            return;
        }
    }
}
