// The C interface's skipping of cycles (kessarin_set_cycle_skipping,
// kessarin_cycle) and the step that uses it: with skipping on, a step of N
// generations goes through step_skipping_cycles (space/cycle_stepping.h),
// which computes every generation until a repeat is confirmed and then only
// N mod P. Every write of the cells other than a step forgets the cycles
// (note_new_cells, take_edited_cells), as does a change of the generation
// number or of the setting. Start reading at step_handle.
#include "capi/library_call.h"
#include "capi/space_handle.h"
#include "space/cycle_stepping.h"

// Called by kessarin_step with its arguments checked and the team made:
// computes generations generations, every one or skipping a known cycle,
// and moves the generation number on. On KESSARIN_NO_MEMORY (the finder's
// hashes cannot grow) the generations computed so far stay computed and
// the generation number counts them; the cycles are forgotten.
kessarin_status step_handle(kessarin_space* space, int64_t generations) {
    cell_space* cells = space->space;
    if (!space->cycle_skipping) {
        for (int64_t done = 0; done < generations; ++done) step_cell_space(cells);
        space->generation += generations;
        space->changed_known = 0;
        return KESSARIN_OK;
    }
    cycle_stepping* stepping = &space->cycles;
    if (!stepping->started) space->cycle_base = space->generation;
    // A jump of whole periods computes no step: the planes and the step
    // memory still hold the last step computed, whose changed cells are
    // the reached generation's (both lie inside the cycle).
    const int computes = !stepping->started || stepping->finder.period == 0 ||
                         generations % stepping->finder.period != 0;
    const int64_t found_before = stepping->started ? stepping->generation : 0;
    kessarin_status status = run_library_call(&space->message, [&] {
        step_skipping_cycles(cells, cells->cells, cells->rule_table, &cells->memory, cells->team, stepping,
                             generations);
        return KESSARIN_OK;
    });
    if (status != KESSARIN_OK) {
        // The finder had started (the first allocation throws before any
        // step) or observed this many generations more when it ran out.
        space->generation += stepping->started ? stepping->generation - found_before : 0;
        forget_cycles(stepping);
        space->changed_known = 0;
        return status;
    }
    space->generation += generations;
    if (computes) space->changed_known = 0;
    return KESSARIN_OK;
}

extern "C" {

kessarin_status kessarin_set_cycle_skipping(kessarin_space* space, int on) {
    if (space == nullptr) return KESSARIN_BAD_ARGUMENT;
    const int wanted = on != 0;
    if (wanted != space->cycle_skipping) forget_cycles(&space->cycles);
    space->cycle_skipping = wanted;
    space->message.clear();
    return KESSARIN_OK;
}

kessarin_status kessarin_cycle(kessarin_space* space, int64_t* start, int64_t* period) {
    if (space == nullptr) return KESSARIN_BAD_ARGUMENT;
    if (start == nullptr || period == nullptr) {
        return fail_call(&space->message, KESSARIN_BAD_ARGUMENT, "kessarin_cycle: %s is NULL.\n",
                         start == nullptr ? "start" : "period");
    }
    const cycle_stepping* stepping = &space->cycles;
    // Cells written in place are taken (and the cycles forgotten) by the
    // next call that reads them: none is known from here on.
    const int known = space->cycle_skipping && stepping->started && stepping->finder.period > 0 &&
                      !space->cells_edited;
    *start = known ? space->cycle_base + stepping->finder.start : 0;
    *period = known ? stepping->finder.period : 0;
    space->message.clear();
    return KESSARIN_OK;
}

}  // extern "C"
