// The wrap of the torus: the neighbour index before and after i along a
// side of n cells (or tiles), where index 0 and index n - 1 are neighbours.
// Every step, the ring marks and every front end takes its wrap from here.
#pragma once

#include <cstdint>

// The index before i on a ring of n (0 <= i < n): n - 1 for 0.
constexpr int32_t wrap_before(int32_t i, int32_t n) {
    return i == 0 ? n - 1 : i - 1;
}

// The index after i on a ring of n (0 <= i < n): 0 for n - 1.
constexpr int32_t wrap_after(int32_t i, int32_t n) {
    return i == n - 1 ? 0 : i + 1;
}
