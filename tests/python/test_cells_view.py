"""Space.cells: a writable numpy view of the current generation, whose
writes the next step sees, fresh after each step since the engine's two
planes exchange; and no copy behind it."""

import gc
import time

import numpy
import pytest

import kessarin
from conftest import EXAMPLES

PARITY = EXAMPLES / "parity" / "rules"


def parity_step(cells):
    """One generation of the parity rules written out: the sum of a cell
    and its four edge neighbours on the torus, modulo 2."""
    total = cells.astype(int)
    for axis, shift in ((0, 1), (0, -1), (1, 1), (1, -1)):
        total = total + numpy.roll(cells, shift, axis=axis)
    return (total % 2).astype(numpy.uint8)


def test_cells_is_a_uint8_array_of_rows_by_columns():
    space = kessarin.Space(37, 23, PARITY)
    cells = space.cells
    assert cells.dtype == numpy.uint8 and cells.shape == (23, 37)
    assert cells.flags.writeable and cells.flags.c_contiguous
    assert not cells.any()


def test_a_write_into_the_view_is_seen_by_the_next_step():
    space = kessarin.Space(40, 30, PARITY)
    space.cells[0, 0] = 1          # a corner: its neighbours wrap around both edges
    space.cells[12, 20:23] = 1
    before = space.cells.copy()
    assert space.counts()[1] == 4  # the engine sees the writes before any step
    space.step()
    assert (space.cells == parity_step(before)).all()
    space.cells[5, 5] ^= 1         # and again after the planes were exchanged
    before = space.cells.copy()
    space.step(1)
    assert (space.cells == parity_step(before)).all()


def test_two_views_of_one_generation_share_their_cells():
    space = kessarin.Space(16, 16, PARITY)
    first, second = space.cells, space.cells
    first[3, 4] = 1
    assert second[3, 4] == 1
    assert numpy.shares_memory(first, second)


def test_cells_can_be_assigned_whole():
    space = kessarin.Space(20, 10, PARITY)
    pattern = numpy.arange(200, dtype=numpy.uint8).reshape(10, 20) % 2
    space.cells = pattern
    assert (space.cells == pattern).all()
    with pytest.raises(kessarin.ArgumentError, match=r"shape \(10, 20\)"):
        space.cells = numpy.zeros((20, 10), dtype=numpy.uint8)


def test_a_written_state_above_8_fails_the_step_and_the_space_lives_on():
    space = kessarin.Space(20, 10, PARITY)
    space.cells[2, 3] = 9
    with pytest.raises(kessarin.ArgumentError):
        space.step()
    assert space.generation == 0
    space.cells[2, 3] = 1
    space.step()
    assert space.generation == 1


def test_a_view_keeps_its_space_alive():
    space = kessarin.Space(24, 24, PARITY)
    space.cells[10, 10] = 1
    cells = space.cells
    del space
    gc.collect()
    assert cells[10, 10] == 1 and cells.sum() == 1


def test_the_view_alternates_between_the_two_planes():
    space = kessarin.Space(64, 64, PARITY)
    addresses = []
    for _ in range(3):
        addresses.append(space.cells.__array_interface__["data"][0])
        space.step()
    assert addresses[0] != addresses[1] and addresses[0] == addresses[2]


def test_cells_of_a_large_space_is_got_in_constant_time():
    """No copy: the view of 8192 x 8192 cells after a step costs a small
    part of one copy of those cells (getting it counts the last step's
    changes from the step's records, which follow the changed cells)."""
    space = kessarin.Space(8192, 8192, PARITY)
    space.cells[4096, 4096] = 1
    best_view = best_copy = float("inf")
    for _ in range(5):
        space.step()
        start = time.perf_counter()
        cells = space.cells
        best_view = min(best_view, time.perf_counter() - start)
        start = time.perf_counter()
        cells.copy()
        best_copy = min(best_copy, time.perf_counter() - start)
    assert best_view < best_copy / 20
