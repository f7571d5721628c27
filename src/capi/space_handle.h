// The record behind the C interface's opaque handle: the engine's pieces
// of one run (settings record, the two planes, ring marks, rule table,
// step memory, step team) and what the interface keeps beside them (the
// generation, the byte copy of the cells, the last message). kessarin.cpp
// opens, steps and reads it; space_files.cpp places patterns into it and
// saves it. Start reading at struct kessarin_space.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/space_info.h"
#include "capi/kessarin_exports.h"
#include "space/ring_groups.h"
#include "space/step_memory.h"
#include "space/step_team.h"

// Where the byte copy of the cells stands against the engine's plane.
enum class byte_cells { stale, fresh, edited };

struct kessarin_space {
    space_info info;
    int32_t* cells = nullptr;        // two planes
    int32_t* scan_buffer = nullptr;  // two planes of ring marks; also the placement's backup
    step_memory memory = {};
    void* memory_storage = nullptr;  // laid out by set_up_step_memory
    std::vector<int32_t> rule_table;
    step_team* team = nullptr;
    int32_t team_threads = 0;        // of team, 0 before the first step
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
    std::vector<int32_t> ring_scratch;  // W x H for the ring groups, then W x H for their sizes
    std::vector<ring_census_entry> census;
    std::string rule_name;       // the rule source's name, as given
    std::string rle_rule_name;   // NAME of saved RLE files' rule item
    std::string rule_base_name;  // the rule source's name without folders, for RLE comments
    std::string message;         // the last call's message, "" after a success
};

// The cells of a plane.
inline size_t count_plane_cells(const kessarin_space* space) {
    return static_cast<size_t>(space->info.space_width) * static_cast<size_t>(space->info.space_height);
}

// The current plane of the engine.
inline int32_t* find_current_plane(kessarin_space* space) {
    return space->cells + space->info.current_plane;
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
