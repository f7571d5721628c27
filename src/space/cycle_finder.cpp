// The plane hashes and the window of hashes in which a repeat is looked
// for. A hash is a weighted sum of the states: the weights of a cell are
// table entries of its place in a block of HASH_BLOCK cells mixed with a
// key of the block (plane_hash_rows.h), so that a changed cell costs a few
// vector lanes and no division.
#include "space/cycle_finder.h"

#include <cstring>

#include "space/plane_hash_rows.h"
#include "space/step_team.h"
#include "space/step_tiles.h"

namespace {

// SplitMix64's output for state z.
uint64_t mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

constexpr uint64_t GOLDEN = 0x9E3779B97F4A7C15ull;

// The tables, made once from fixed seeds: every machine hashes alike.
const hash_tables* get_tables() {
    static const hash_tables* tables = [] {
        static hash_tables t;
        uint64_t z = 0x5EED0F0C1C1E5ull;
        for (auto& words : t.words) {
            for (uint32_t& word : words) word = static_cast<uint32_t>(mix(z += GOLDEN) >> 16);
        }
        return &t;
    }();
    return tables;
}

// The four keys of a block, and which block they are for: runs of cells
// in one block (the spans of a row, mostly) find them once.
struct block_keys {
    uint64_t block = ~uint64_t{0};
    uint32_t keys[4];
};

void find_keys(uint64_t block, block_keys* cache) {
    if (cache->block == block) return;
    cache->block = block;
    const uint64_t low = mix((block + 1) * GOLDEN);
    const uint64_t high = mix(low ^ GOLDEN);
    cache->keys[0] = static_cast<uint32_t>(low);
    cache->keys[1] = static_cast<uint32_t>(low >> 32);
    cache->keys[2] = static_cast<uint32_t>(high);
    cache->keys[3] = static_cast<uint32_t>(high >> 32);
}

// Adds the change of the cells [start, start + length) from before to
// now (whole planes) to sums, block by block.
void add_cells(const cell_state* now, const cell_state* before, int64_t start, int64_t length, block_keys* cache,
               uint32_t sums[4]) {
    const hash_tables* tables = get_tables();
    while (length > 0) {
        const int32_t first = static_cast<int32_t>(start % HASH_BLOCK);
        const int32_t n = static_cast<int32_t>(length < HASH_BLOCK - first ? length : HASH_BLOCK - first);
        find_keys(static_cast<uint64_t>(start / HASH_BLOCK), cache);
        add_hash_run(now + start, before + start, n, tables, first, cache->keys, sums);
        start += n;
        length -= n;
    }
}

// hash moved on by the four sums: each 64-bit hash is two of them.
void add_sums(const uint32_t sums[4], plane_hash* hash) {
    auto add = [](uint64_t h, uint32_t low, uint32_t high) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(h >> 32) + high) << 32) |
               static_cast<uint32_t>(static_cast<uint32_t>(h) + low);
    };
    hash->a = add(hash->a, sums[0], sums[1]);
    hash->b = add(hash->b, sums[2], sums[3]);
}

// The table slot where a hash's search begins; the table's size is a
// power of two, and the first hash is a sum of random weights already.
size_t home_slot(const cycle_finder* f, uint64_t a) {
    return static_cast<size_t>(a) & (f->table.size() - 1);
}

plane_hash hash_of(const cycle_finder* f, int64_t generation) {
    return f->ring[static_cast<size_t>(generation) % f->ring.size()];
}

// The latest generation in the window with hash h, or -1. The slots hold
// the first hash beside the generation, so that a search reads the ring
// only where that one matches.
int64_t look_up(const cycle_finder* f, plane_hash h) {
    const size_t mask = f->table.size() - 1;
    int64_t found = -1;
    for (size_t s = home_slot(f, h.a);; s = (s + 1) & mask) {
        const hash_slot slot = f->table[s];
        if (slot.generation < 0) return found;
        if (slot.a == h.a && slot.generation > found && hash_of(f, slot.generation) == h) found = slot.generation;
    }
}

void insert(cycle_finder* f, int64_t generation) {
    const size_t mask = f->table.size() - 1;
    const uint64_t a = hash_of(f, generation).a;
    size_t s = home_slot(f, a);
    while (f->table[s].generation >= 0) s = (s + 1) & mask;
    f->table[s] = hash_slot{a, generation};
}

// Takes generation out of the table (linear probing: the entries after
// it in its run move back where their search would miss them).
void remove(cycle_finder* f, int64_t generation) {
    const size_t mask = f->table.size() - 1;
    size_t s = home_slot(f, hash_of(f, generation).a);
    while (f->table[s].generation != generation) s = (s + 1) & mask;
    for (size_t next = (s + 1) & mask;; next = (next + 1) & mask) {
        const hash_slot slot = f->table[next];
        if (slot.generation < 0) break;
        const size_t home = home_slot(f, slot.a);
        // The entry may fill the hole at s when its home is not in (s, next].
        if (((next - home) & mask) >= ((next - s) & mask)) {
            f->table[s] = slot;
            s = next;
        }
    }
    f->table[s] = hash_slot{0, -1};
}

// A table of at least twice size slots, a power of two, all empty.
void clear_table(cycle_finder* f, size_t size) {
    size_t slots = 2;
    while (slots < 2 * size) slots *= 2;
    f->table.assign(slots, hash_slot{0, -1});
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

int same_plane(const cycle_finder* f, const cell_state* plane) {
    return std::memcmp(plane, f->copy.data(), static_cast<size_t>(f->cells) * sizeof(cell_state)) == 0;
}

}  // namespace

plane_hash hash_plane(const cell_state* plane, int64_t cells) {
    static const cell_state zeros[HASH_BLOCK] = {};
    uint32_t sums[4] = {0, 0, 0, 0};
    const hash_tables* tables = get_tables();
    for (int64_t start = 0; start < cells; start += HASH_BLOCK) {
        const int32_t n = static_cast<int32_t>(cells - start < HASH_BLOCK ? cells - start : HASH_BLOCK);
        block_keys keys;
        find_keys(static_cast<uint64_t>(start / HASH_BLOCK), &keys);
        add_hash_run(plane + start, zeros, n, tables, 0, keys.keys, sums);
    }
    plane_hash hash{0, 0};
    add_sums(sums, &hash);
    return hash;
}

namespace {

// Adds to sums the change of the cells that memory records for the tile
// rows [ty0, ty1): a share of a generation's hashing, for any thread. Row
// by row across the tiles, so that the spans of busy tiles side by side
// make one run of cells.
void add_tile_rows(const cell_space* info, const cell_state* cells, const step_memory* memory, int32_t ty0, int32_t ty1,
                   uint32_t sums[4]) {
    const cell_state* now = cells + info->current_plane;
    const cell_state* before = cells + info->next_plane;
    const int64_t width = info->space_width;
    const tile_row_changes* rows = find_changed_rows(memory);
    const tile_box* boxes = find_changed_boxes(memory);
    const tile_span* spans = find_changed_row_spans(memory);
    block_keys keys;
    for (int32_t ty = ty0; ty < ty1; ++ty) {
        if (rows[ty].count == 0) continue;
        const int64_t first_tile = static_cast<int64_t>(ty) * memory->tiles_across;
        for (int32_t by = 0; by < TILE_HEIGHT; ++by) {
            const int64_t row = (begin_of_tile_row(ty) + by) * width;
            int64_t run_start = 0, run_end = 0;  // the run of cells not yet added
            for (int32_t tx = rows[ty].first; tx <= rows[ty].last; ++tx) {
                const int64_t tile = first_tile + tx;
                if (!memory->changed[tile] || by < boxes[tile].y0 || by >= boxes[tile].y1) continue;
                const tile_span span = spans[tile * TILE_HEIGHT + by];
                if (span.x1 <= span.x0) continue;
                const int64_t start = row + tx * TILE_WIDTH + span.x0;
                if (start != run_end) {
                    if (run_end > run_start) add_cells(now, before, run_start, run_end - run_start, &keys, sums);
                    run_start = start;
                }
                run_end = row + tx * TILE_WIDTH + span.x1;
            }
            if (run_end > run_start) add_cells(now, before, run_start, run_end - run_start, &keys, sums);
        }
    }
}

// The hashing of a generation shared on the team: bands of tile rows, each
// summed into a slot of its own, the slots added at the end (the sums do
// not depend on the order).
constexpr int32_t MAX_HASH_BANDS = 64;

struct hash_job {
    const cell_space* info;
    const cell_state* cells;
    const step_memory* memory;
    int32_t rows_a_band;
    uint32_t sums[MAX_HASH_BANDS][4];
};

void hash_band(void* context, int32_t band) {
    hash_job* job = static_cast<hash_job*>(context);
    const int32_t ty0 = band * job->rows_a_band;
    const int32_t down = job->memory->tiles_down;
    add_tile_rows(job->info, job->cells, job->memory, ty0, ty0 + job->rows_a_band < down ? ty0 + job->rows_a_band : down,
                  job->sums[band]);
}

}  // namespace

void update_plane_hash(const cell_space* info, const cell_state* cells, const step_memory* memory,
                       plane_hash* hash) {
    uint32_t sums[4] = {0, 0, 0, 0};
    add_tile_rows(info, cells, memory, 0, memory->tiles_down, sums);
    add_sums(sums, hash);
}

void update_plane_hash_on_team(const cell_space* info, const cell_state* cells, const step_memory* memory,
                               step_team* team, plane_hash* hash) {
    const int32_t threads = count_team_threads(team);
    if (threads == 1 || memory->changed_tiles * TILE_WIDTH * TILE_HEIGHT < TEAM_MIN_CELLS) {
        update_plane_hash(info, cells, memory, hash);
        return;
    }
    const int32_t down = memory->tiles_down;
    const int32_t wanted = threads * 4 < MAX_HASH_BANDS ? threads * 4 : MAX_HASH_BANDS;
    hash_job job{info, cells, memory, (down + wanted - 1) / wanted, {}};
    const int32_t bands = (down + job.rows_a_band - 1) / job.rows_a_band;
    run_pieces_on_team(team, bands, hash_band, &job);
    for (int32_t band = 0; band < bands; ++band) add_sums(job.sums[band], hash);
}

void start_cycle_finder(cycle_finder* finder, int64_t cells, int64_t window) {
    *finder = cycle_finder{};
    finder->cells = cells;
    finder->window = window < 2 ? 2 : window;
    finder->ring.assign(finder->window < 1024 ? static_cast<size_t>(finder->window) : 1024, plane_hash{0, 0});
    clear_table(finder, finder->ring.size());
}

cycle_event observe_generation(cycle_finder* finder, int64_t generation, plane_hash hash, const cell_state* plane) {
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

int confirm_cycle_candidate(cycle_finder* finder, const cell_state* plane) {
    if (same_plane(finder, plane)) {
        finder->start = finder->candidate - finder->candidate_period;
        finder->period = finder->candidate_period;
        return 1;
    }
    finder->candidate = -1;
    finder->copy.clear();
    return 0;
}
