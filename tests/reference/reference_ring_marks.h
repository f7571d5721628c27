// The literal ring highlighting: candidates into plane 0 of ring_marks,
// then whole passes that read one plane and write the other, exchanged until
// a pass changes nothing (the literal drawing is in reference_drawing.h). It is
// written step by step from the behaviour it stands for, with no shortcut,
// and is the yardstick of the production scan (src/space/ring_marks.cpp) in
// the differential tests and the benchmarks.
//
// Beside it, make_spiral_chain builds the long open chain on which the
// passes are slowest, shared by the tests and the benchmarks.
#pragma once

#include <cstdint>

#include "space/cell_space.h"

// Called by tests and benchmarks in place of scan. Computes the marks with
// the literal passes from the plane at current_plane of cells; afterwards
// both planes of ring_marks hold the final marks. Draws nothing. Returns the
// number of passes made, the last of which changed nothing.
int reference_ring_marks(const cell_space* info, const cell_state* cells, int32_t* ring_marks);

// Fills plane (width x height elements, row by row) with 0 and draws into it
// one open chain of cells in state 2: a square spiral inward from the cell
// (1, 1), its arms one empty row or column apart, that keeps an empty margin
// of one cell at every edge so that it does not touch itself across the
// torus. Every cell of the chain has two chain neighbours but its two ends,
// which have one. Returns the number of cells in the chain.
int make_spiral_chain(cell_state* plane, int32_t width, int32_t height);
