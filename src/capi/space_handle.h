// The record behind the C interface's opaque handle: the engine's record
// of the run (space/cell_space.h: planes, ring marks, rule table, step
// memory, step team) and what the interface keeps beside it (the
// generation, whether the cells were handed out for editing, the last
// message). kessarin.cpp
// opens, steps and reads it; space_files.cpp places patterns into it and
// saves it. Start reading at struct kessarin_space.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "capi/kessarin_exports.h"
#include "space/cell_space.h"
#include "space/cycle_stepping.h"
#include "space/ring_groups.h"
#include "system/engine_error.h"
#include "system/text_file.h"

struct kessarin_space {
    cell_space* space = nullptr;     // the engine's record, opened by kessarin_open
    int32_t team_threads = 0;        // threads asked of the last step, 0 before the first
    int32_t fitted_threads = 0;      // what threads 0 means, found at its first step
    int64_t generation = 0;
    // The changed cells of the last step: counted on demand while the
    // planes still hold that step (changed_known 0), kept once counted or
    // once the planes moved on another way.
    int changed_known = 1;
    int64_t changed = 0;
    // 1 from kessarin_edit_cells until the next call that reads the cells
    // takes what the caller wrote into the current plane.
    int cells_edited = 0;
    std::vector<int32_t> ring_scratch;  // W x H for the ring groups
    std::vector<ring_census_entry> census;
    std::string rule_name;       // the rule source's name, as given
    std::string rle_rule_name;   // NAME of saved RLE files' rule item
    std::string rule_base_name;  // the rule source's name without folders, for RLE comments
    std::string message;         // the last call's message, "" after a success
    // Cycle skipping (kessarin_set_cycle_skipping): off by default; the
    // finder's generation 0 is the handle's cycle_base.
    int cycle_skipping = 0;
    cycle_stepping cycles;
    int64_t cycle_base = 0;
};

// The cells of a plane.
inline size_t count_plane_cells(const kessarin_space* space) {
    return static_cast<size_t>(space->space->space_width) * static_cast<size_t>(space->space->space_height);
}

// The current plane of the engine.
inline cell_state* find_current_plane(kessarin_space* space) {
    return space->space->cells + space->space->current_plane;
}

// Called before anything reads or replaces the engine's planes: counts and
// keeps the last step's changed cells while the planes still hold them.
void keep_changed_count(kessarin_space* space);

// Called before anything reads the engine's current plane: after
// kessarin_edit_cells, checks every cell (the step memory and the cycles
// forgotten, since the caller may have written any of them), or, when one
// is outside 0 to 8, returns KESSARIN_BAD_ARGUMENT with its message and
// the cells still taken as edited, so that every later reading call
// refuses them until they are mended.
kessarin_status take_edited_cells(kessarin_space* space);

// Called after anything wrote the whole current plane other than a step:
// the step memory and the cycles forgotten, nothing edited, no changed
// cells.
void note_new_cells(kessarin_space* space);

// Called by kessarin_step once its arguments are checked and its team
// made (cycle_calls.cpp): computes generations generations, skipping a
// known cycle when cycle skipping is on, and moves the generation on.
kessarin_status step_handle(kessarin_space* space, int64_t generations);
