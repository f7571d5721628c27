// The groups that ring cells form: the cells marked RING_MARK by the ring
// marks (ring_marks.h), joined through their four edge neighbours across
// the torus's edges. count_ring_groups gives how many groups and cells
// there are; count_ring_census how many groups there are of each size.
// Both group with one union-find over caller-owned scratch, so that they
// allocate nothing per call (the census's list aside). Start reading at
// count_ring_groups.
#pragma once

#include <cstdint>
#include <vector>

#include "space/cell_space.h"

struct ring_group_count {
    int64_t groups;  // groups of marked cells
    int64_t cells;   // marked cells
};

// Called after compute_ring_marks (or its team version) by front ends that
// count rings. marks is one plane of W x H ring marks, groups W x H values
// of scratch that the caller owns; afterwards every marked cell of groups
// leads, through find_ring_group, to its group's root.
ring_group_count count_ring_groups(const cell_space* info, const int32_t* marks, int32_t* groups);

// The root of the group of marked cell cell, after count_ring_groups;
// shortens the paths on the way.
int32_t find_ring_group(int32_t* groups, int32_t cell);

// One line of the census: size cells in a group, groups of that size.
struct ring_census_entry {
    int64_t size;
    int64_t groups;
};

// The census of the ring groups of marks: for each group size present, in
// rising order, the number of groups of that size, into census (cleared
// first; its capacity is kept between calls). groups and sizes are each
// W x H values of scratch that the caller owns. Returns the same counts
// as count_ring_groups.
ring_group_count count_ring_census(const cell_space* info, const int32_t* marks, int32_t* groups,
                                   int32_t* sizes, std::vector<ring_census_entry>* census);
