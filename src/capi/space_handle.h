// The record behind the C interface's opaque handle: the engine's record
// of the run (space/cell_space.h: planes, ring marks, rule table, step
// memory, step team) and what the interface keeps beside it (the
// generation, the byte copy of the cells, the last message). kessarin.cpp
// opens, steps and reads it; space_files.cpp places patterns into it and
// saves it. Start reading at struct kessarin_space.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "capi/kessarin_exports.h"
#include "space/cell_space.h"
#include "space/ring_groups.h"
#include "system/engine_error.h"
#include "system/text_file.h"

// Where the byte copy of the cells stands against the engine's plane.
enum class byte_cells { stale, fresh, edited };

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
    // The cells one byte a cell, for kessarin_cells and kessarin_edit_cells,
    // until the engine's planes are bytes themselves.
    std::vector<uint8_t> bytes;
    byte_cells bytes_state = byte_cells::stale;
    std::vector<int32_t> ring_scratch;  // W x H for the ring groups
    std::vector<ring_census_entry> census;
    std::string rule_name;       // the rule source's name, as given
    std::string rle_rule_name;   // NAME of saved RLE files' rule item
    std::string rule_base_name;  // the rule source's name without folders, for RLE comments
    std::string message;         // the last call's message, "" after a success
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

// Called before anything reads the engine's current plane: cells written
// through kessarin_edit_cells go into it (the step memory forgotten), or,
// when one is outside 0 to 8, KESSARIN_BAD_ARGUMENT with its message and
// nothing changed.
kessarin_status take_edited_cells(kessarin_space* space);

// Called after anything wrote the engine's planes other than a step: the
// step memory forgotten, the byte copy stale, no changed cells.
void note_new_cells(kessarin_space* space);
