// The plane hashes and the window of hashes in which a repeat is looked
// for. The weights are the finaliser of SplitMix64 over the cell's index
// mixed with one of two seeds: a few multiplications a changed cell, and
// no table.
#include "space/cycle_finder.h"

#include <cstring>

#include "space/step_tiles.h"

namespace {

constexpr uint64_t SEED_A = 0x9E3779B97F4A7C15ull;
constexpr uint64_t SEED_B = 0xD1B54A32D192ED03ull;

// A pseudo-random weight of cell index i under seed.
inline uint64_t weigh(uint64_t i, uint64_t seed) {
    uint64_t z = i * 0xBF58476D1CE4E5B9ull + seed;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Adds the change of the cells [start, start + length) from before to
// now to hash.
void add_span(const int32_t* now, const int32_t* before, int64_t start, int32_t length, plane_hash* hash) {
    uint64_t a = 0, b = 0;
    for (int64_t i = start; i < start + length; ++i) {
        if (now[i] == before[i]) continue;
        const uint64_t d = static_cast<uint64_t>(static_cast<int64_t>(now[i]) - before[i]);
        a += weigh(static_cast<uint64_t>(i), SEED_A) * d;
        b += weigh(static_cast<uint64_t>(i), SEED_B) * d;
    }
    hash->a += a;
    hash->b += b;
}

// The table slot where a hash's search begins; the table's size is a
// power of two.
size_t home_slot(const cycle_finder* f, plane_hash h) {
    return static_cast<size_t>(h.a ^ (h.b >> 17)) & (f->table.size() - 1);
}

plane_hash hash_of(const cycle_finder* f, int64_t generation) {
    return f->ring[static_cast<size_t>(generation) % f->ring.size()];
}

// The latest generation in the window with hash h, or -1.
int64_t look_up(const cycle_finder* f, plane_hash h) {
    const size_t mask = f->table.size() - 1;
    int64_t found = -1;
    for (size_t s = home_slot(f, h);; s = (s + 1) & mask) {
        const int64_t g = f->table[s];
        if (g < 0) return found;
        if (g > found && hash_of(f, g) == h) found = g;
    }
}

void insert(cycle_finder* f, int64_t generation) {
    const size_t mask = f->table.size() - 1;
    size_t s = home_slot(f, hash_of(f, generation));
    while (f->table[s] >= 0) s = (s + 1) & mask;
    f->table[s] = generation;
}

// Takes generation out of the table (linear probing: the entries after
// it in its run move back where their search would miss them).
void remove(cycle_finder* f, int64_t generation) {
    const size_t mask = f->table.size() - 1;
    size_t s = home_slot(f, hash_of(f, generation));
    while (f->table[s] != generation) s = (s + 1) & mask;
    for (size_t next = (s + 1) & mask;; next = (next + 1) & mask) {
        const int64_t g = f->table[next];
        if (g < 0) break;
        const size_t home = home_slot(f, hash_of(f, g));
        // g may fill the hole at s when its home is not in (s, next].
        if (((next - home) & mask) >= ((next - s) & mask)) {
            f->table[s] = g;
            s = next;
        }
    }
    f->table[s] = -1;
}

// A table of at least twice size slots, a power of two, all empty.
void clear_table(cycle_finder* f, size_t size) {
    size_t slots = 2;
    while (slots < 2 * size) slots *= 2;
    f->table.assign(slots, -1);
}

// Makes room for one more generation: the ring doubles (up to the
// window) and the table is rebuilt at twice the ring's size.
void grow(cycle_finder* f) {
    const size_t size = f->ring.size() * 2 < static_cast<size_t>(f->window) ? f->ring.size() * 2
                                                                            : static_cast<size_t>(f->window);
    std::vector<plane_hash> ring(size);
    for (int64_t g = 0; g <= f->newest; ++g) ring[static_cast<size_t>(g) % size] = hash_of(f, g);
    f->ring.swap(ring);
    clear_table(f, size);
    for (int64_t g = 0; g <= f->newest; ++g) insert(f, g);
}

// Records generation's hash, the oldest one leaving when the window is full.
void record(cycle_finder* f, int64_t generation, plane_hash h) {
    const int64_t size = static_cast<int64_t>(f->ring.size());
    if (generation >= size && size < f->window) grow(f);
    if (generation >= static_cast<int64_t>(f->ring.size())) remove(f, generation - static_cast<int64_t>(f->ring.size()));
    f->ring[static_cast<size_t>(generation) % f->ring.size()] = h;
    f->newest = generation;
    insert(f, generation);
}

int same_plane(const cycle_finder* f, const int32_t* plane) {
    return std::memcmp(plane, f->copy.data(), static_cast<size_t>(f->cells) * sizeof(int32_t)) == 0;
}

}  // namespace

plane_hash hash_plane(const int32_t* plane, int64_t cells) {
    uint64_t a = 0, b = 0;
    for (int64_t i = 0; i < cells; ++i) {
        const uint64_t s = static_cast<uint64_t>(static_cast<int64_t>(plane[i]));
        a += weigh(static_cast<uint64_t>(i), SEED_A) * s;
        b += weigh(static_cast<uint64_t>(i), SEED_B) * s;
    }
    return plane_hash{a, b};
}

void update_plane_hash(const space_info* info, const int32_t* cells, const step_memory* memory,
                       plane_hash* hash) {
    const int32_t* now = cells + info->current_plane;
    const int32_t* before = cells + info->next_plane;
    const int64_t width = info->space_width;
    const tile_row_changes* rows = find_changed_rows(memory);
    const tile_box* boxes = find_changed_boxes(memory);
    const tile_span* spans = find_changed_row_spans(memory);
    for (int32_t ty = 0; ty < memory->tiles_down; ++ty) {
        if (rows[ty].count == 0) continue;
        for (int32_t tx = rows[ty].first; tx <= rows[ty].last; ++tx) {
            const int64_t tile = static_cast<int64_t>(ty) * memory->tiles_across + tx;
            if (!memory->changed[tile]) continue;
            for (int32_t by = boxes[tile].y0; by < boxes[tile].y1; ++by) {
                const tile_span span = spans[tile * TILE_HEIGHT + by];
                const int64_t y = begin_of_tile_row(ty) + by;
                if (span.x1 > span.x0) add_span(now, before, y * width + tx * TILE_WIDTH + span.x0, span.x1 - span.x0, hash);
            }
        }
    }
}

void start_cycle_finder(cycle_finder* finder, int64_t cells, int64_t window) {
    *finder = cycle_finder{};
    finder->cells = cells;
    finder->window = window < 2 ? 2 : window;
    finder->ring.assign(finder->window < 1024 ? static_cast<size_t>(finder->window) : 1024, plane_hash{0, 0});
    clear_table(finder, finder->ring.size());
}

cycle_event observe_generation(cycle_finder* finder, int64_t generation, plane_hash hash, const int32_t* plane) {
    if (finder->period > 0) return CYCLE_NONE;
    if (finder->candidate >= 0 && generation == finder->candidate + finder->candidate_period) {
        if (confirm_cycle_candidate(finder, plane)) return CYCLE_CONFIRMED;
    }
    cycle_event event = CYCLE_NONE;
    if (finder->candidate < 0) {
        const int64_t earlier = look_up(finder, hash);
        if (earlier >= 0) {
            finder->candidate = generation;
            finder->candidate_period = generation - earlier;
            finder->copy.assign(plane, plane + finder->cells);
            event = CYCLE_CANDIDATE;
        }
    }
    record(finder, generation, hash);
    return event;
}

int confirm_cycle_candidate(cycle_finder* finder, const int32_t* plane) {
    if (same_plane(finder, plane)) {
        finder->start = finder->candidate - finder->candidate_period;
        finder->period = finder->candidate_period;
        return 1;
    }
    finder->candidate = -1;
    finder->copy.clear();
    return 0;
}
