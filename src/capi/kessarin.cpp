// The C interface (include/kessarin/kessarin.h) over the engine: open and
// close, the generation, the step on the handle's team, the cells as bytes,
// the counts and the rings. Placing patterns, the random fill and the
// saves are in space_files.cpp. Every failure of the engine comes back as
// its engine_error, which take_engine_error (library_call.h) makes the
// call's status and message.
#include <cstdlib>
#include <cstring>
#include <new>

#include "capi/library_call.h"
#include "capi/space_handle.h"
#include "rules/rule_table.h"
#include "rules/rule_table_export.h"
#include "space/cell_space.h"
#include "space/ring_marks.h"
#include "space/sample_counts.h"
#include "space/step_team.h"
#include "system/machine.h"

namespace {

// Copies message into error, cut to its size.
void fill_error(kessarin_error* error, kessarin_status status, const std::string& message) {
    if (error == nullptr) return;
    error->status = status;
    size_t length = message.size() < sizeof error->message ? message.size() : sizeof error->message - 1;
    std::memcpy(error->message, message.data(), length);
    error->message[length] = '\0';
}

// The rule table of rule read and completed, with the names that saved
// RLE files give it.
kessarin_status read_rule(kessarin_space* space, const kessarin_source* rule) {
    text_source text;
    kessarin_status status = take_source(rule, &text, &space->message);
    if (status != KESSARIN_OK) return status;
    space->rule_name = rule->name;
    space->rle_rule_name = get_rule_file_rule_name(rule->name);
    space->rule_base_name = get_base_name(rule->name);
    engine_error error;
    if (!load_space_rules(space->space, &text, &error)) return take_engine_error(&space->message, &error);
    return KESSARIN_OK;
}

// The engine's record of a fresh space of width x height cells, on one
// thread until the first step asks for more.
kessarin_status open_engine_space(kessarin_space* space, int32_t width, int32_t height) {
    engine_error error;
    space->space = open_cell_space(width, height, 1, &error);
    if (space->space == nullptr) return take_engine_error(&space->message, &error);
    return KESSARIN_OK;
}

// The step team of threads threads (0: the usable cores fitted to the
// space), started at the first step and again when another count is asked.
kessarin_status make_team(kessarin_space* space, int32_t threads) {
    const cell_space* cells = space->space;
    // The usable cores asked of the system once, not at every step.
    if (threads == 0 && space->fitted_threads == 0) {
        space->fitted_threads = fit_team_threads(cells->space_width, cells->space_height, count_usable_cores());
    }
    int32_t wanted = threads > 0 ? threads : space->fitted_threads;
    if (space->team_threads == wanted) return KESSARIN_OK;
    engine_error error;
    space->team_threads = 0;
    if (!set_cell_space_threads(space->space, wanted, &error)) return take_engine_error(&space->message, &error);
    space->team_threads = wanted;
    return KESSARIN_OK;
}

// The ring marks of the current cells into plane 0 (and 1) of the
// ring-mark storage, on the team of the last step.
void mark_rings(kessarin_space* space) {
    cell_space* cells = space->space;
    compute_ring_marks_on_team(cells, cells->cells, cells->ring_marks, cells->team);
}

// Refuses a NULL pointer argument of a call that has a handle, with a
// message naming the call and the argument.
kessarin_status refuse_null(kessarin_space* space, const char* call, const char* argument) {
    return fail_call(&space->message, KESSARIN_BAD_ARGUMENT, "%s: %s is NULL.\n", call, argument);
}

// Checks a buffer's size against the space's.
kessarin_status check_size(kessarin_space* space, size_t size) {
    if (size == count_plane_cells(space)) return KESSARIN_OK;
    return fail_call(&space->message, KESSARIN_BAD_ARGUMENT, "A buffer of %zu bytes for a space of %d x %d cells.\n",
                     size, space->space->space_width, space->space->space_height);
}

}  // namespace

void keep_changed_count(kessarin_space* space) {
    if (space->changed_known) return;
    space->changed = count_changed_cells(space->space, space->space->cells, &space->space->memory);
    space->changed_known = 1;
}

kessarin_status take_edited_cells(kessarin_space* space) {
    if (!space->cells_edited) return KESSARIN_OK;
    const size_t plane = count_plane_cells(space);
    const uint8_t* bytes = find_current_plane(space);
    for (size_t i = 0; i < plane; ++i) {
        if (bytes[i] >= KESSARIN_STATES) {
            const size_t width = static_cast<size_t>(space->space->space_width);
            return fail_call(&space->message, KESSARIN_BAD_ARGUMENT,
                             "Cell %zu, %zu holds %d, which is no state 0 to 8.\n", i % width, i / width, bytes[i]);
        }
    }
    forget_step_memory(&space->space->memory);
    forget_cycles(&space->cycles);
    space->cells_edited = 0;
    return KESSARIN_OK;
}

void note_new_cells(kessarin_space* space) {
    forget_step_memory(&space->space->memory);
    forget_cycles(&space->cycles);
    space->cells_edited = 0;
    space->changed_known = 1;
    space->changed = 0;
}

extern "C" {

const char* kessarin_version(void) {
    return KESSARIN_VERSION;
}

kessarin_space* kessarin_open(int32_t width, int32_t height, const kessarin_source* rule, kessarin_error* error) {
    kessarin_space* space = new (std::nothrow) kessarin_space;
    if (space == nullptr) {
        fill_error(error, KESSARIN_NO_MEMORY, "Not enough memory.\n");
        return nullptr;
    }
    kessarin_status status = KESSARIN_OK;
    if (width < 1 || height < 1) {
        status = fail_call(&space->message, KESSARIN_BAD_ARGUMENT, "A space of %d x %d cells: both must be 1 or more.\n",
                           width, height);
    }
    if (status == KESSARIN_OK) status = open_engine_space(space, width, height);
    if (status == KESSARIN_OK) status = read_rule(space, rule);
    fill_error(error, status, space->message);
    if (status == KESSARIN_OK) return space;
    kessarin_close(space);
    return nullptr;
}

void kessarin_close(kessarin_space* space) {
    if (space == nullptr) return;
    close_cell_space(space->space);
    delete space;
}

const char* kessarin_last_error(const kessarin_space* space) {
    return space != nullptr ? space->message.c_str() : "";
}

int32_t kessarin_width(const kessarin_space* space) {
    return space != nullptr ? space->space->space_width : 0;
}

int32_t kessarin_height(const kessarin_space* space) {
    return space != nullptr ? space->space->space_height : 0;
}

int64_t kessarin_generation(const kessarin_space* space) {
    return space != nullptr ? space->generation : 0;
}

kessarin_status kessarin_set_generation(kessarin_space* space, int64_t generation) {
    if (space == nullptr) return KESSARIN_BAD_ARGUMENT;
    if (generation < 0) {
        return fail_call(&space->message, KESSARIN_BAD_ARGUMENT, "Generation %lld is below 0.\n",
                         static_cast<long long>(generation));
    }
    space->message.clear();
    // The cycle found is told in generation numbers: found afresh.
    if (generation != space->generation) forget_cycles(&space->cycles);
    space->generation = generation;
    return KESSARIN_OK;
}

kessarin_status kessarin_step(kessarin_space* space, int64_t generations, int32_t threads) {
    if (space == nullptr) return KESSARIN_BAD_ARGUMENT;
    if (generations < 0) {
        return fail_call(&space->message, KESSARIN_BAD_ARGUMENT, "%lld generations: there must be 0 or more.\n",
                         static_cast<long long>(generations));
    }
    if (threads < 0 || threads > MAX_STEP_THREADS) {
        return fail_call(&space->message, KESSARIN_BAD_ARGUMENT, "%d threads: there must be 0 to %d.\n", threads,
                         MAX_STEP_THREADS);
    }
    // The generation number must stay a number: it is never wrapped.
    if (generations > INT64_MAX - space->generation) {
        return fail_call(&space->message, KESSARIN_BAD_ARGUMENT,
                         "%lld generations from generation %lld go past generation %lld.\n",
                         static_cast<long long>(generations), static_cast<long long>(space->generation),
                         static_cast<long long>(INT64_MAX));
    }
    kessarin_status status = take_edited_cells(space);
    if (status != KESSARIN_OK) return status;
    if (generations == 0) {
        space->message.clear();
        return KESSARIN_OK;
    }
    status = make_team(space, threads);
    if (status != KESSARIN_OK) return status;
    status = step_handle(space, generations);
    if (status == KESSARIN_OK) space->message.clear();
    return status;
}

// The planes are one byte a cell, as the interface hands them out: the
// cells are the engine's current plane itself.
static_assert(sizeof(cell_state) == 1, "kessarin_cells hands out the plane as bytes");

const uint8_t* kessarin_cells(kessarin_space* space) {
    if (space == nullptr) return nullptr;
    return find_current_plane(space);
}

uint8_t* kessarin_edit_cells(kessarin_space* space) {
    if (space == nullptr) return nullptr;
    // The last step's changes are counted while the planes still hold
    // them, before the caller writes.
    keep_changed_count(space);
    space->cells_edited = 1;
    return find_current_plane(space);
}

kessarin_status kessarin_read_cells(kessarin_space* space, uint8_t* cells, size_t size) {
    if (space == nullptr) return KESSARIN_BAD_ARGUMENT;
    if (cells == nullptr) return refuse_null(space, "kessarin_read_cells", "cells");
    kessarin_status status = check_size(space, size);
    if (status != KESSARIN_OK) return status;
    std::memcpy(cells, find_current_plane(space), size);
    space->message.clear();
    return KESSARIN_OK;
}

kessarin_status kessarin_write_cells(kessarin_space* space, const uint8_t* cells, size_t size) {
    if (space == nullptr) return KESSARIN_BAD_ARGUMENT;
    if (cells == nullptr) return refuse_null(space, "kessarin_write_cells", "cells");
    kessarin_status status = check_size(space, size);
    if (status != KESSARIN_OK) return status;
    const size_t width = static_cast<size_t>(space->space->space_width);
    for (size_t i = 0; i < size; ++i) {
        if (cells[i] >= KESSARIN_STATES) {
            return fail_call(&space->message, KESSARIN_BAD_ARGUMENT,
                             "Cell %zu, %zu holds %d, which is no state 0 to 8.\n", i % width, i / width, cells[i]);
        }
    }
    keep_changed_count(space);
    std::memcpy(find_current_plane(space), cells, size);
    note_new_cells(space);
    space->message.clear();
    return KESSARIN_OK;
}

kessarin_status kessarin_counts(kessarin_space* space, int64_t counts[KESSARIN_STATES]) {
    if (space == nullptr) return KESSARIN_BAD_ARGUMENT;
    if (counts == nullptr) return refuse_null(space, "kessarin_counts", "counts");
    kessarin_status status = take_edited_cells(space);
    if (status != KESSARIN_OK) return status;
    sample_counts sample = {};
    count_states(space->space, space->space->cells, &sample);
    for (int s = 0; s < KESSARIN_STATES; ++s) counts[s] = sample.states[s];
    space->message.clear();
    return KESSARIN_OK;
}

int64_t kessarin_changed(kessarin_space* space) {
    if (space == nullptr) return 0;
    keep_changed_count(space);
    return space->changed;
}

kessarin_status kessarin_ring_marks(kessarin_space* space, uint8_t* marks, size_t size) {
    if (space == nullptr) return KESSARIN_BAD_ARGUMENT;
    if (marks == nullptr) return refuse_null(space, "kessarin_ring_marks", "marks");
    kessarin_status status = check_size(space, size);
    if (status == KESSARIN_OK) status = take_edited_cells(space);
    if (status != KESSARIN_OK) return status;
    mark_rings(space);
    for (size_t i = 0; i < size; ++i) marks[i] = space->space->ring_marks[i] == RING_MARK;
    space->message.clear();
    return KESSARIN_OK;
}

kessarin_status kessarin_rings(kessarin_space* space, int64_t* groups, int64_t* cells) {
    if (space == nullptr) return KESSARIN_BAD_ARGUMENT;
    if (groups == nullptr) return refuse_null(space, "kessarin_rings", "groups");
    if (cells == nullptr) return refuse_null(space, "kessarin_rings", "cells");
    kessarin_status status = take_edited_cells(space);
    if (status != KESSARIN_OK) return status;
    return run_library_call(&space->message, [&] {
        mark_rings(space);
        // The groups go into the second plane of the marks, a copy of the first.
        int32_t* scratch = space->space->ring_marks + count_plane_cells(space);
        ring_group_count count = count_ring_groups(space->space, space->space->ring_marks, scratch);
        *groups = count.groups;
        *cells = count.cells;
        return KESSARIN_OK;
    });
}

kessarin_status kessarin_census(kessarin_space* space, int64_t* sizes, int64_t* counts, size_t capacity,
                                size_t* entries) {
    if (space == nullptr) return KESSARIN_BAD_ARGUMENT;
    if (entries == nullptr) return refuse_null(space, "kessarin_census", "entries");
    if (capacity > 0 && sizes == nullptr) return refuse_null(space, "kessarin_census", "sizes");
    if (capacity > 0 && counts == nullptr) return refuse_null(space, "kessarin_census", "counts");
    kessarin_status status = take_edited_cells(space);
    if (status != KESSARIN_OK) return status;
    return run_library_call(&space->message, [&] {
        mark_rings(space);
        const size_t plane = count_plane_cells(space);
        space->ring_scratch.resize(plane);
        // The sizes go into the second plane of the marks, a copy of the first.
        count_ring_census(space->space, space->space->ring_marks, space->ring_scratch.data(),
                          space->space->ring_marks + plane, &space->census);
        *entries = space->census.size();
        for (size_t i = 0; i < capacity && i < space->census.size(); ++i) {
            sizes[i] = space->census[i].size;
            counts[i] = space->census[i].groups;
        }
        return KESSARIN_OK;
    });
}

void kessarin_free(void* memory) {
    std::free(memory);
}

}  // extern "C"
