// Ring groups by union-find: every marked cell points towards its group's
// root through groups, and each edge between two marked cells joins their
// groups; the census then counts the cells under every root.
#include "space/ring_groups.h"

#include <algorithm>

#include "space/ring_marks.h"
#include "space/torus.h"

namespace {

// Joins the groups of a and b, the smaller root kept; returns 1 when they
// were apart.
int join_groups(int32_t* groups, int32_t a, int32_t b) {
    int32_t root_a = find_ring_group(groups, a);
    int32_t root_b = find_ring_group(groups, b);
    if (root_a == root_b) return 0;
    groups[root_a < root_b ? root_b : root_a] = root_a < root_b ? root_a : root_b;
    return 1;
}

}  // namespace

int32_t find_ring_group(int32_t* groups, int32_t cell) {
    while (groups[cell] != cell) {
        groups[cell] = groups[groups[cell]];  // halving the path
        cell = groups[cell];
    }
    return cell;
}

ring_group_count count_ring_groups(const cell_space* info, const int32_t* marks, int32_t* groups) {
    const int32_t width = info->space_width;
    const int32_t height = info->space_height;
    int64_t cells = 0;
    for (int32_t i = 0; i < width * height; ++i) {
        if (marks[i] == RING_MARK) {
            groups[i] = i;
            ++cells;
        }
    }
    // Every marked cell starts as its own group; each join of two groups
    // leaves one fewer. Joining every cell with its left and upper
    // neighbour (wrapped) visits every edge once.
    int64_t rings = cells;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const int32_t i = y * width + x;
            if (marks[i] != RING_MARK) continue;
            const int32_t left = y * width + wrap_before(x, width);
            const int32_t up = wrap_before(y, height) * width + x;
            if (marks[left] == RING_MARK) rings -= join_groups(groups, i, left);
            if (marks[up] == RING_MARK) rings -= join_groups(groups, i, up);
        }
    }
    return {rings, cells};
}

ring_group_count count_ring_census(const cell_space* info, const int32_t* marks, int32_t* groups,
                                   int32_t* sizes, std::vector<ring_census_entry>* census) {
    const ring_group_count count = count_ring_groups(info, marks, groups);
    const int32_t cells = info->space_width * info->space_height;
    census->clear();
    for (int32_t i = 0; i < cells; ++i) {
        if (marks[i] == RING_MARK) sizes[i] = 0;
    }
    for (int32_t i = 0; i < cells; ++i) {
        if (marks[i] == RING_MARK) ++sizes[find_ring_group(groups, i)];
    }
    // The roots' sizes gathered at the front of sizes (a root's entry is
    // read before anything is written over it), sorted, and counted.
    int32_t roots = 0;
    for (int32_t i = 0; i < cells; ++i) {
        if (marks[i] == RING_MARK && groups[i] == i) sizes[roots++] = sizes[i];
    }
    std::sort(sizes, sizes + roots);
    for (int32_t i = 0; i < roots; ++i) {
        if (census->empty() || census->back().size != sizes[i]) census->push_back({sizes[i], 0});
        ++census->back().groups;
    }
    return count;
}
