/* kessarin.h: the engine of kessarin as a C library.
 *
 * A space is a torus of width x height cells, each in a state 0 to 8, with
 * a completed rule table that gives every cell's next state from its own
 * state and those of its four edge neighbours. A handle owns one space and
 * everything its steps need; kessarin_open makes it, kessarin_close frees
 * all of it. Start reading at kessarin_open.
 *
 * Errors are values: every call that can fail returns a kessarin_status
 * (KESSARIN_OK, 0, on success) and keeps the message of its failure, the
 * same words the programs kessarin and kessarin-batch write for it, until
 * the next call on the same handle (kessarin_last_error). Nothing in the
 * library ends the process, writes to a terminal or reads the environment.
 * A failed call leaves the space as it was before the call, and the handle
 * usable. Failures of files, of their contents and of memory have the
 * programs' words; the interface's own checks of its arguments have words
 * of their own (the programs check their options before they call).
 *
 * Arguments: a NULL handle makes every call that returns a kessarin_status
 * return KESSARIN_BAD_ARGUMENT (with no message: there is no handle to keep
 * it) and the others return 0, NULL or "". A NULL pointer where a call
 * needs one, a size or count out of its range, is refused with
 * KESSARIN_BAD_ARGUMENT and a message that names it. Pointers to arrays
 * must point to as many elements as the call is told.
 *
 * Threads: there is no global state. A handle is used by one thread at a
 * time; different handles may be used on different threads at once. A step
 * may use a team of threads of its own (kessarin_step), started and
 * stopped by the handle.
 *
 * Memory: what a call returns through a pointer belongs to the handle and
 * is valid until the next call on that handle that changes the space (a
 * step, a placement, a fill, a write of cells) or its close, unless the
 * call says the caller owns it; those are freed with kessarin_free.
 */
#ifndef KESSARIN_KESSARIN_H
#define KESSARIN_KESSARIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KESSARIN_STATES 9 /* states 0 to 8 */
#define KESSARIN_MAX_PATTERNS 4

/* What a call returns. The programs end with status 1 on every failure of
 * these kinds. */
typedef enum kessarin_status {
    KESSARIN_OK = 0,
    KESSARIN_FILE_ERROR = 1,   /* a file cannot be opened, read or written */
    KESSARIN_BAD_CONTENT = 2,  /* a rule, image or RLE text that is not one */
    KESSARIN_NO_MEMORY = 3,    /* a space or its step too large for memory */
    KESSARIN_BAD_ARGUMENT = 4, /* a size, density, region or state out of range */
    KESSARIN_NO_THREADS = 5    /* the step's threads cannot be had */
} kessarin_status;

/* The error of a call that has no handle to keep it (kessarin_open,
 * kessarin_read_rle). */
typedef struct kessarin_error {
    kessarin_status status;
    char message[1024]; /* the programs' message, with its line end, cut to
                         * 1023 bytes (a very long file name); "" when
                         * status is KESSARIN_OK */
} kessarin_error;

/* A rule file, image file or RLE file: read from the file at name when text
 * is NULL, or taken from length bytes of text, with name the file name its
 * messages give. */
typedef struct kessarin_source {
    const char* name;
    const char* text;
    size_t length;
} kessarin_source;

typedef struct kessarin_space kessarin_space; /* opaque */

/* The library's version, "MAJOR.MINOR.PATCH", the project's. */
const char* kessarin_version(void);

/* Makes a space of width x height cells, all 0, at generation 0, with the
 * rules of rule read and completed as the programs complete them. Returns
 * the handle, or NULL with error filled in (error may be NULL) when the
 * rule cannot be read or is not a rule file, rule or its name is NULL, the
 * size is below 1 x 1 (KESSARIN_BAD_ARGUMENT), or the space cannot be had
 * (KESSARIN_NO_MEMORY: more than 1073741823 cells, the most the engine's
 * indices reach, or more than the memory gives). */
kessarin_space* kessarin_open(int32_t width, int32_t height, const kessarin_source* rule,
                              kessarin_error* error);

/* Frees the space and everything the handle holds; NULL is allowed. The
 * handle must not be used after, nor closed again. */
void kessarin_close(kessarin_space* space);

/* The message of the last failed call on the handle, with its line end,
 * or "" when the last call that returns a kessarin_status succeeded (the
 * calls that return none leave the message alone); "" for NULL. Valid
 * until the next call on the handle. */
const char* kessarin_last_error(const kessarin_space* space);

int32_t kessarin_width(const kessarin_space* space);
int32_t kessarin_height(const kessarin_space* space);

/* The generation number of the current cells: 0 after open, moved on by
 * each step, set by kessarin_set_generation (the programs' begin time), 0
 * to INT64_MAX; a generation below 0 is refused. */
int64_t kessarin_generation(const kessarin_space* space);
kessarin_status kessarin_set_generation(kessarin_space* space, int64_t generation);

/* Sets every cell to 0, then places count (1 to KESSARIN_MAX_PATTERNS)
 * image files or RLE files (an RLE file is a name ending in ".rle") at the
 * fixed centres, as kessarin's -image and kessarin-batch's --image place
 * them. Refuses (KESSARIN_BAD_ARGUMENT) a count outside 1 to 4, patterns
 * NULL and a source whose name is NULL. On failure the space is as before
 * the call. */
kessarin_status kessarin_place(kessarin_space* space, const kessarin_source* patterns, int count);

/* Sets every cell to 0, then fills the centred region of region_width x
 * region_height cells (0 x 0: the whole space) from SplitMix64 with seed,
 * exactly as kessarin-batch --random density --region WxH --seed seed.
 * Refuses a density that is not from 0 to 1 (NaN too) and a region with a
 * side below 1 or beyond the space's. */
kessarin_status kessarin_random_fill(kessarin_space* space, double density, int32_t region_width,
                                     int32_t region_height, uint64_t seed);

/* Computes generations generations (0 or more) on threads threads (0: the
 * machine's usable cores, fitted to the size of the space). Results do not
 * depend on the thread count. Refuses (KESSARIN_BAD_ARGUMENT, nothing
 * computed) generations below 0 or carrying the generation number past
 * INT64_MAX, threads below 0 or above 1024, and cells written through
 * kessarin_edit_cells outside 0 to 8; KESSARIN_NO_THREADS when the threads
 * cannot be started (the next step tries again). With cycle skipping on
 * (kessarin_set_cycle_skipping), a known cycle is skipped. */
kessarin_status kessarin_step(kessarin_space* space, int64_t generations, int32_t threads);

/* Cycle skipping, off by default (looking for cycles costs about 1.4 times
 * a busy step). With it on, kessarin_step computes every generation and
 * hashes each one until a generation repeats an earlier one, the repeat
 * confirmed by comparing the whole planes; once a cycle of period P
 * starting at generation G is known, a step of N generations computes only
 * N mod P of them. The results equal those of computing every generation:
 * the cells, the generation number, the counts, the rings, and
 * kessarin_changed (the cells in which the generation reached differs from
 * the one before it, as after any step). Cycles of a period above 262144
 * generations are not found (the hashes of that many generations are
 * kept, at most 12 MiB). Every write of the cells other than a step (a
 * placement, a fill, kessarin_write_cells, cells written through
 * kessarin_edit_cells), a new generation number and turning skipping off
 * or on forget what was found: the search starts afresh at the next step.
 * With skipping on, kessarin_step may also fail with KESSARIN_NO_MEMORY
 * when the hashes cannot grow; the generations computed until then stay
 * computed, and kessarin_generation counts them. on 0 turns it off, any
 * other value on. */
kessarin_status kessarin_set_cycle_skipping(kessarin_space* space, int on);

/* The cycle found so far, in the handle's generation numbers: *start the
 * first generation G of the cycle and *period its period P (generation
 * G + k P + i equals generation G + i), or 0 and 0 while none is known
 * (skipping off, no repeat yet, or forgotten since). start or period NULL
 * refused. */
kessarin_status kessarin_cycle(kessarin_space* space, int64_t* start, int64_t* period);

/* The current cells, one byte a cell (a state 0 to 8), row by row, width x
 * height bytes: the engine's current plane itself, no copy; valid until
 * the next call that changes the space (a step, a placement, a fill, a
 * write of cells) or the close. After such a call the pointer must not be
 * used, not even for reading: what it points to is not the current cells
 * (a step exchanges the two planes); call kessarin_cells again. */
const uint8_t* kessarin_cells(kessarin_space* space);

/* The current cells for writing, in place, valid as kessarin_cells' are:
 * the next step sees what was written. A cell written outside 0 to 8 makes
 * every call that reads the cells as states (kessarin_step, kessarin_counts,
 * kessarin_ring_marks, kessarin_rings, kessarin_census, kessarin_save,
 * kessarin_save_text) fail with KESSARIN_BAD_ARGUMENT and the place of the
 * first such cell, the cells as written, until it is mended or the cells
 * are replaced (a placement, a fill, kessarin_write_cells); kessarin_cells
 * and kessarin_read_cells give them as written. */
uint8_t* kessarin_edit_cells(kessarin_space* space);

/* Copies the current cells out, or in (each byte 0 to 8), size bytes being
 * width x height. Refuses another size, cells NULL, and (writing) a byte
 * above 8, writing nothing then. */
kessarin_status kessarin_read_cells(kessarin_space* space, uint8_t* cells, size_t size);
kessarin_status kessarin_write_cells(kessarin_space* space, const uint8_t* cells, size_t size);

/* The number of cells in each state, counts[0] to counts[8]; counts NULL
 * refused. */
kessarin_status kessarin_counts(kessarin_space* space, int64_t counts[KESSARIN_STATES]);

/* The cells that the last step changed (0 before the first, and after a
 * placement, a fill or kessarin_write_cells; cells written in place through
 * kessarin_edit_cells leave it alone), as kessarin-batch's changed column;
 * 0 for NULL. */
int64_t kessarin_changed(kessarin_space* space);

/* The ring marks of the current cells, one byte a cell (1 for a cell that
 * ring highlighting marks, 0 otherwise), into size = width x height bytes;
 * another size and marks NULL refused. */
kessarin_status kessarin_ring_marks(kessarin_space* space, uint8_t* marks, size_t size);

/* The ring groups of the current cells (marked cells joined through their
 * four edge neighbours across the torus's edges) and their marked cells,
 * as kessarin-batch's rings and ring_cells columns; NULL refused. */
kessarin_status kessarin_rings(kessarin_space* space, int64_t* groups, int64_t* cells);

/* The census of the ring groups: for each group size present, in rising
 * order, the size and the number of groups of that size. Writes at most
 * capacity entries and sets *entries to the number of sizes present (call
 * with capacity 0, sizes and counts NULL, to learn it); entries NULL, and
 * sizes or counts NULL with a capacity above 0, refused. */
kessarin_status kessarin_census(kessarin_space* space, int64_t* sizes, int64_t* counts, size_t capacity,
                                size_t* entries);

/* Saves the current cells into the file path as kessarin-batch --save
 * does: RLE when path ends in ".rle", an image file otherwise; written
 * whole or not at all. path NULL refused. */
kessarin_status kessarin_save(kessarin_space* space, const char* path);

/* The same file's contents in memory: *text (owned by the caller, freed
 * with kessarin_free) of *length bytes. rle 0 gives the image file, any
 * other value the RLE. text or length NULL refused; on failure *text is
 * NULL. */
kessarin_status kessarin_save_text(kessarin_space* space, int rle, char** text, size_t* length);

/* The completed rule table in the rule-table format, as kessarin-batch
 * --export-rule writes it into path. path NULL refused. */
kessarin_status kessarin_export_rule(kessarin_space* space, const char* path);

/* Reads an RLE file into *cells (owned by the caller, kessarin_free),
 * *width x *height bytes row by row, and the header's rule name into
 * *rule_name (owned by the caller; "" when the header names none). On
 * failure *cells and *rule_name are NULL and error (may be NULL) is filled
 * in; source, its name, cells, width, height or rule_name NULL is refused
 * with KESSARIN_BAD_ARGUMENT. A header of x = 0 or y = 0 gives *cells of no
 * bytes (still to be freed). */
kessarin_status kessarin_read_rle(const kessarin_source* source, uint8_t** cells, int32_t* width,
                                  int32_t* height, char** rule_name, kessarin_error* error);

/* Frees what a call gave the caller to own; NULL is allowed. */
void kessarin_free(void* memory);

#ifdef __cplusplus
}
#endif

#endif
