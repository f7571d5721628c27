// Finding that a run has fallen into a cycle: a generation equal to an
// earlier one. Every generation gets two independent 64-bit hashes of its
// plane (plane_hash), kept up to date from the spans of changed cells the
// step records, so that hashing costs what the change costs; the hashes
// of the last CYCLE_WINDOW generations are looked up for a repeat, and a
// repeat of the hashes is confirmed by comparing whole planes: the plane
// of the candidate is copied, and one period later the plane must be
// equal to that copy. Memory stays bounded: the window's hashes and one
// plane copy. Any front end that steps a space can use it (the batch
// tool, the C interface's step of N generations). Start reading at
// observe_generation.
#pragma once

#include <cstdint>
#include <vector>

#include "space/cell_space.h"
#include "space/step_memory.h"

struct step_team;

// Two independent 64-bit hashes of a plane. Each is two 32-bit sums side
// by side, modulo 2^32, of the states weighted by pseudo-random weights
// of the cell's index (four independent weights a cell), so that a
// cell's change from s to t adds (t - s) times its weights: the hash of a
// generation follows from the one before by its changed cells alone.
struct plane_hash {
    uint64_t a;
    uint64_t b;
};

inline bool operator==(plane_hash x, plane_hash y) {
    return x.a == y.a && x.b == y.b;
}

// Called once for the first generation (or after a plane was written
// whole): the hashes of cells cells of plane.
plane_hash hash_plane(const cell_state* plane, int64_t cells);

// Called right after a step and its exchange_planes: moves hash from the
// generation before (the plane at next_plane) to the current one, looking
// only at the spans of changed cells that memory records.
void update_plane_hash(const cell_space* info, const cell_state* cells, const step_memory* memory,
                       plane_hash* hash);

// The same on the team's threads (step_team.h), in bands of tile rows,
// where the step changed enough tiles for its own threshold: the same
// hashes.
void update_plane_hash_on_team(const cell_space* info, const cell_state* cells, const step_memory* memory,
                               step_team* team, plane_hash* hash);

// Generations whose hashes are kept to find a repeat: cycles of a longer
// period are not found. 2^18 generations cost at most 12 MiB of hashes.
constexpr int64_t CYCLE_WINDOW = int64_t{1} << 18;

// What observe_generation learnt from one generation.
enum cycle_event {
    CYCLE_NONE,       // nothing new
    CYCLE_CANDIDATE,  // the hashes repeat an earlier generation: the plane is kept, to be confirmed
    CYCLE_CONFIRMED,  // the cycle is certain: start and period are set
};

// A slot of the finder's table: a generation in the window and its first
// hash; generation -1 is empty.
struct hash_slot {
    uint64_t a;
    int64_t generation;
};

// The finder's state, owned by the front end for one run over one space.
// Generations are counted from the first one observed (0).
struct cycle_finder {
    int64_t cells = 0;        // cells of a plane
    int64_t window = CYCLE_WINDOW;
    int64_t newest = -1;      // the last generation observed
    std::vector<plane_hash> ring;  // hashes of generation g at g % ring.size()
    std::vector<hash_slot> table;  // generations by hash, open addressing
    int64_t candidate = -1;   // the generation whose plane is kept, or -1
    int64_t candidate_period = 0;
    std::vector<cell_state> copy;  // the kept plane
    int64_t start = -1;       // once confirmed: the first generation of the cycle
    int64_t period = 0;       //   and its period
};

// Called once before the first generation: a finder for planes of cells
// cells, keeping the hashes of at most window generations (tests give a
// small window; front ends CYCLE_WINDOW).
void start_cycle_finder(cycle_finder* finder, int64_t cells, int64_t window = CYCLE_WINDOW);

// Called once for every generation, in order, from the first (generation
// numbers consecutive from 0), with the plane's hash and the plane: a
// candidate is looked for among the window's hashes and kept; at one
// period after a candidate, plane is compared with the kept copy and the
// cycle confirmed (start = the generation the candidate repeats, period =
// the distance), or the candidate dropped when the planes differ. After
// CYCLE_CONFIRMED, returns CYCLE_NONE and does nothing more.
cycle_event observe_generation(cycle_finder* finder, int64_t generation, plane_hash hash, const cell_state* plane);

// For a front end that confirms a candidate itself (it steps one period on
// and compares, then rewinds to the candidate): plane is the generation
// one candidate_period after the candidate. Confirms the cycle when plane
// equals the kept copy and returns 1; else drops the candidate, returns 0.
int confirm_cycle_candidate(cycle_finder* finder, const cell_state* plane);

// The generation that generation (at or after the cycle's start) repeats
// at the start of its cycle: start + (generation - start) mod period.
inline int64_t find_cycle_phase(const cycle_finder* finder, int64_t generation) {
    return finder->start + (generation - finder->start) % finder->period;
}

// For a front end that steps n generations at a call (the C interface's
// step of N generations): once the cycle is confirmed, the current
// generation n generations on is reached by this many steps.
inline int64_t count_cycle_steps(const cycle_finder* finder, int64_t n) {
    return n % finder->period;
}
