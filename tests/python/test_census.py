"""The census of rings by size on hand-made spaces: rings of several
sizes, rings touching at corners, rings across the torus's edges, and
spaces without rings, against a flood fill of the ring marks written
here."""

import collections

import numpy
import pytest

import kessarin
from conftest import EXAMPLES

WIDTH, HEIGHT = 40, 30


def outline(cells, top, left, rows, columns):
    """The outline of a rectangle of rows x columns cells, wrapped on the
    torus, in states 2 and 3 by turns: a closed ring of 2 x (rows +
    columns) - 4 cells (4 for a block of 2 x 2)."""
    height, width = cells.shape
    border = [(top, left + x) for x in range(columns)] + [(top + rows - 1, left + x) for x in range(columns)]
    border += [(top + y, left) for y in range(1, rows - 1)] + [(top + y, left + columns - 1) for y in range(1, rows - 1)]
    for number, (y, x) in enumerate(border):
        cells[y % height, x % width] = 2 + number % 2


def flood_fill_census(marks):
    """{size: groups} of the marked cells joined through their four edge
    neighbours, across the edges of the torus."""
    height, width = marks.shape
    seen = numpy.zeros_like(marks, dtype=bool)
    sizes = collections.Counter()
    for y, x in zip(*numpy.nonzero(marks)):
        if seen[y, x]:
            continue
        seen[y, x] = True
        size, stack = 0, [(y, x)]
        while stack:
            cy, cx = stack.pop()
            size += 1
            for ny, nx in ((cy - 1) % height, cx), ((cy + 1) % height, cx), (cy, (cx - 1) % width), (cy, (cx + 1) % width):
                if marks[ny, nx] and not seen[ny, nx]:
                    seen[ny, nx] = True
                    stack.append((ny, nx))
        sizes[size] += 1
    return dict(sorted(sizes.items()))


def several_sizes(cells):
    outline(cells, 2, 2, 2, 2)     # 4
    outline(cells, 2, 8, 3, 3)     # 8
    outline(cells, 10, 2, 3, 3)    # 8
    outline(cells, 10, 10, 4, 7)   # 18
    outline(cells, 20, 20, 6, 12)  # 32


def touching_at_corners(cells):
    outline(cells, 5, 5, 3, 3)     # two rings of 8 whose corners touch
    outline(cells, 8, 8, 3, 3)
    outline(cells, 11, 11, 2, 2)   # and a block of 4 at the second one's corner


def across_the_edges(cells):
    outline(cells, HEIGHT - 2, WIDTH - 2, 4, 4)  # 12, around the four corners of the space
    outline(cells, 10, WIDTH - 1, 3, 5)          # 12, across the left and right edges
    cells[20, :] = 2                             # 40: a row all round the torus


def no_rings_but_near_misses(cells):
    cells[3, 3:20] = 2                           # an open chain
    outline(cells, 10, 10, 4, 4)
    cells[9, 11] = 3                             # a ring with a tail unravels whole
    cells[20:23, 20:23] = 2                      # a block of 3 x 3: its middle has four neighbours


FIXTURES = {
    "several sizes": (several_sizes, {4: 1, 8: 2, 18: 1, 32: 1}),
    "touching at corners": (touching_at_corners, {4: 1, 8: 2}),
    "across the edges": (across_the_edges, {12: 2, 40: 1}),
    "no rings but near misses": (no_rings_but_near_misses, {}),
    "empty": (lambda cells: None, {}),
}


@pytest.mark.parametrize("fixture", FIXTURES.keys())
def test_the_census_equals_a_flood_fill_of_the_ring_marks(fixture):
    draw, expected = FIXTURES[fixture]
    space = kessarin.Space(WIDTH, HEIGHT, EXAMPLES / "rulekess")
    cells = numpy.zeros((HEIGHT, WIDTH), dtype=numpy.uint8)
    draw(cells)
    space.cells = cells
    marks = space.ring_marks()
    assert marks.dtype == bool and marks.shape == (HEIGHT, WIDTH)
    census = space.census()
    assert census == flood_fill_census(marks) == expected
    assert list(census) == sorted(census)
    assert space.rings() == (sum(census.values()), sum(size * count for size, count in census.items()))
