// Ring highlighting: finds the closed rings of cells in states 2 and 3 (every
// cell of the group has exactly two such neighbours on the torus). The
// display draws them in the colour of state 6; the batch tool counts them.
// Start reading at compute_ring_marks; the bands below are the same work
// cut up for the step team (step_team.h).
#pragma once

#include <cstdint>

#include "space/cell_space.h"

constexpr int32_t RING_MARK = 10;  // outside the states 0 to 8

// Called by show_ring_marks (display/step_drawing.h) and by any front end that
// counts rings. Computes the final ring marks into ring_marks (both
// planes end up holding them) from the plane at current_plane of cells: a
// ring cell is RING_MARK, a candidate that dropped out is 2, any other
// cell keeps its state. Changes neither plane of cells and draws nothing.
void compute_ring_marks(const cell_space* info, const cell_state* cells, int32_t* ring_marks);

// The ring marks in bands of rows, for the step team (step_team.h): the
// first pass of every band and the following of its dropped cells inside
// it (on any thread, in any order), then the rest followed on one thread,
// then the marks copied band by band.
// The marks are the same as compute_ring_marks's, the final set being the
// same whatever the order in which cells drop.
constexpr int32_t RING_BANDS_A_THREAD = 4;  // bands a thread, so that a slow thread is waited for less
constexpr int32_t MAX_RING_BANDS = 4096;

struct ring_bands {
    const cell_space* info;
    const cell_state* now;       // the plane at current_plane
    int32_t* marks;           // plane 0 of ring_marks
    int32_t* work;            // plane 1: the worklist, then a copy of the marks
    int32_t count;            // bands
    int32_t rows_a_band;      // the last band may be shorter
    int32_t ends[MAX_RING_BANDS];  // the length of each band's list of dropped cells
};

// Called first by compute_ring_marks_on_team: cuts the space into bands of
// whole rows, RING_BANDS_A_THREAD for each of threads threads (at most
// MAX_RING_BANDS, at most a row each), and fills bands.
void begin_ring_bands(const cell_space* info, const cell_state* cells, int32_t* ring_marks, int32_t threads,
                      ring_bands* bands);

// Called once for every band, on any thread and in any order: the first
// pass over the rows of band band.
void make_first_pass_of_band(ring_bands* bands, int32_t band);

// After every band's first pass: the dropped cells of band band followed
// as far as the band's inner rows (on any thread, in any order).
void follow_drops_inside_band(ring_bands* bands, int32_t band);

// After every band's follow_drops_inside_band: the rest followed on one
// thread, from the first and last rows of every band.
void follow_dropped_marks(ring_bands* bands);

// After follow_dropped_marks: the final marks of band band copied into
// the second plane.
void copy_marks_of_band(ring_bands* bands, int32_t band);
