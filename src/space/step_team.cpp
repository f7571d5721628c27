// The step team: worker threads that wait for a round, take pieces of
// work (tile rows, bands of ring marks) from a shared counter until none
// is left, and report back; the caller's thread takes pieces too and then
// waits for the last worker. Waiting spins a little (the next generation
// of a running space follows within microseconds) and then sleeps on the
// counter (a futex), so an idle or paused program costs nothing.
#include "space/step_team.h"

#include <atomic>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "space/cell_space.h"
#include "space/ring_marks.h"
#include "space/step_pass.h"

namespace {

// Rounds of spinning before a waiting thread sleeps: some tens of
// microseconds, about the time between two generations of a large space.
constexpr int32_t SPIN_ROUNDS = 4000;

// What one thread found in a round, on a cache line of its own.
struct alignas(64) thread_slot {
    int64_t changed_tiles;
};

// The tile rows [next, end) of one band of a generation not yet taken, on
// a cache line of its own.
struct alignas(64) row_band {
    std::atomic<int32_t> next{0};
    int32_t end = 0;
};

// Tells the processor that this thread is spinning, so that the core
// gives its other thread the time.
void pause_a_moment() {
#if defined(__x86_64__)
    __builtin_ia32_pause();
#endif
}

// Returns once value is no longer at.
template <typename T>
void wait_while(const std::atomic<T>& value, T at) {
    for (int32_t i = 0; i < SPIN_ROUNDS; ++i) {
        if (value.load(std::memory_order_acquire) != at) return;
        pause_a_moment();
    }
    while (value.load(std::memory_order_acquire) == at) value.wait(at, std::memory_order_acquire);
}

}  // namespace

struct step_team {
    int32_t threads = 1;
    int64_t threshold = TEAM_MIN_CELLS;
    std::vector<std::thread> workers;
    std::vector<thread_slot> slots;
    alignas(64) std::atomic<uint32_t> round{0};
    alignas(64) std::atomic<int32_t> busy{0};
    alignas(64) std::atomic<int32_t> next_piece{0};
    // The work of the round, set by the caller before it starts the round.
    void (*work)(step_team* team, int32_t thread) = nullptr;
    int32_t stopping = 0;
    step_pass pass{};
    std::unique_ptr<row_band[]> bands;  // a band of tile rows a thread, thread t's first
    ring_bands rings{};
    // A front end's pieces (run_pieces_on_team).
    int32_t pieces = 0;
    void (*piece_work)(void* context, int32_t piece) = nullptr;
    void* piece_context = nullptr;
};

namespace {

// A worker's life: wait for a round, do its share, report; until stopped.
void work_rounds(step_team* team, int32_t thread) {
    uint32_t seen = 0;
    for (;;) {
        wait_while(team->round, seen);
        seen = team->round.load(std::memory_order_acquire);
        if (team->stopping) return;
        team->work(team, thread);
        if (team->busy.fetch_sub(1, std::memory_order_acq_rel) == 1) team->busy.notify_one();
    }
}

// Runs work on every thread of the team, the caller's as thread 0, and
// returns when all are done.
void run_round(step_team* team, void (*work)(step_team*, int32_t)) {
    team->work = work;
    team->next_piece.store(0, std::memory_order_relaxed);
    team->busy.store(team->threads - 1, std::memory_order_relaxed);
    team->round.fetch_add(1, std::memory_order_acq_rel);
    team->round.notify_all();
    work(team, 0);
    for (int32_t left; (left = team->busy.load(std::memory_order_acquire)) != 0;) wait_while(team->busy, left);
}

// A share of a generation: the tile rows of the thread's own band, the
// same band every generation, so that a thread reads the rows at the
// edges of its tile rows while they are still in its caches, and the
// rows of a space that fits the caches stay in the same core's from one
// generation to the next; then the rows left in the bands after it, a
// tile row at a time, so that a thread slowed down by others on its core
// is waited for little.
void compute_rows(step_team* team, int32_t thread) {
    int64_t changed = 0;
    for (int32_t k = 0; k < team->threads; ++k) {
        row_band& band = team->bands[(thread + k) % team->threads];
        for (int32_t ty; (ty = band.next.fetch_add(1, std::memory_order_relaxed)) < band.end;) {
            changed += compute_tile_row(&team->pass, ty);
        }
    }
    team->slots[thread].changed_tiles = changed;
}

// A share of the ring marks' first pass: bands from the shared counter.
void mark_bands(step_team* team, int32_t) {
    for (int32_t band; (band = team->next_piece.fetch_add(1, std::memory_order_relaxed)) < team->rings.count;) {
        make_first_pass_of_band(&team->rings, band);
    }
}

// A share of the following of dropped cells inside the bands.
void follow_bands(step_team* team, int32_t) {
    for (int32_t band; (band = team->next_piece.fetch_add(1, std::memory_order_relaxed)) < team->rings.count;) {
        follow_drops_inside_band(&team->rings, band);
    }
}

// A share of the copy of the final marks into the second plane.
void copy_bands(step_team* team, int32_t) {
    for (int32_t band; (band = team->next_piece.fetch_add(1, std::memory_order_relaxed)) < team->rings.count;) {
        copy_marks_of_band(&team->rings, band);
    }
}

// A share of a front end's pieces.
void run_pieces(step_team* team, int32_t) {
    for (int32_t piece; (piece = team->next_piece.fetch_add(1, std::memory_order_relaxed)) < team->pieces;) {
        team->piece_work(team->piece_context, piece);
    }
}

}  // namespace

step_team* start_step_team(int32_t threads, engine_error* error) {
    if (threads < 1) threads = 1;
    step_team* team = new (std::nothrow) step_team;
    if (team == nullptr) {
        fail_with(error, FAULT_MEMORY, "Not enough memory for %d threads.\n", threads);
        return nullptr;
    }
    team->threads = threads;
    try {
        team->slots.resize(static_cast<size_t>(threads));
        team->bands.reset(new row_band[static_cast<size_t>(threads)]);
        team->workers.reserve(static_cast<size_t>(threads - 1));
        for (int32_t thread = 1; thread < threads; ++thread) team->workers.emplace_back(work_rounds, team, thread);
    } catch (const std::system_error&) {
        stop_step_team(team);  // the threads started so far end
        fail_with(error, FAULT_THREADS, "%d threads cannot be started.\n", threads);
        return nullptr;
    } catch (const std::bad_alloc&) {
        stop_step_team(team);
        fail_with(error, FAULT_MEMORY, "Not enough memory for %d threads.\n", threads);
        return nullptr;
    }
    return team;
}

int32_t count_team_threads(const step_team* team) {
    return team->threads;
}

int32_t fit_team_threads(int32_t width, int32_t height, int32_t threads) {
    int64_t cells = static_cast<int64_t>(width) * height;
    int64_t most = cells / TEAM_CELLS_A_THREAD;
    if (most < 1) most = 1;
    return threads < most ? threads : static_cast<int32_t>(most);
}

void set_team_threshold(step_team* team, int64_t cells) {
    team->threshold = cells;
}

int team_gains(const step_team* team, int64_t cells) {
    return team != nullptr && team->threads > 1 && cells >= team->threshold ? 1 : 0;
}

void compute_generation_on_team_path(const cell_space* info, cell_state* cells, const int32_t* rule_table,
                                     step_memory* memory, step_team* team, step_path path) {
    // The last step's changed tiles, each with its neighbours, bound the
    // work of this one.
    int64_t expected = memory->changed_tiles * TILE_WIDTH * TILE_HEIGHT;
    if (!team_gains(team, expected) || memory->tiles_down < 2) {
        compute_generation_on_path(info, cells, rule_table, memory, path);
        return;
    }
    begin_step_pass(info, cells, rule_table, memory, path, &team->pass);
    const int32_t down = memory->tiles_down;
    for (int32_t t = 0; t < team->threads; ++t) {
        team->bands[t].next.store(static_cast<int32_t>(int64_t{down} * t / team->threads), std::memory_order_relaxed);
        team->bands[t].end = static_cast<int32_t>(int64_t{down} * (t + 1) / team->threads);
    }
    run_round(team, compute_rows);
    int64_t changed_tiles = 0;
    for (const thread_slot& slot : team->slots) changed_tiles += slot.changed_tiles;
    end_step_pass(&team->pass, changed_tiles);
}

void compute_generation_on_team(const cell_space* info, cell_state* cells, const int32_t* rule_table,
                                step_memory* memory, step_team* team) {
    compute_generation_on_team_path(info, cells, rule_table, memory, team, choose_step_path());
}

void compute_ring_marks_on_team(const cell_space* info, const cell_state* cells, int32_t* ring_marks,
                                step_team* team) {
    int64_t size = static_cast<int64_t>(info->space_width) * info->space_height;
    if (!team_gains(team, size) || info->space_height < 2) {
        compute_ring_marks(info, cells, ring_marks);
        return;
    }
    begin_ring_bands(info, cells, ring_marks, team->threads, &team->rings);
    run_round(team, mark_bands);
    run_round(team, follow_bands);
    follow_dropped_marks(&team->rings);
    run_round(team, copy_bands);
}

void run_pieces_on_team(step_team* team, int32_t pieces, void (*work)(void* context, int32_t piece), void* context) {
    if (team->threads == 1 || pieces < 2) {
        for (int32_t piece = 0; piece < pieces; ++piece) work(context, piece);
        return;
    }
    team->pieces = pieces;
    team->piece_work = work;
    team->piece_context = context;
    run_round(team, run_pieces);
}

void stop_step_team(step_team* team) {
    team->stopping = 1;
    team->round.fetch_add(1, std::memory_order_acq_rel);
    team->round.notify_all();
    for (std::thread& worker : team->workers) worker.join();
    delete team;
}
