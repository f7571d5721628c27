"""The module as a user meets it: its version, its help, the two forms of
a rule or pattern (a path, or the file's text), read_rle, the window's
colours, and the generation number."""

import os
import pydoc
import re

import numpy
import pytest

import kessarin
from conftest import EXAMPLES, SOURCE_DIR


def test_the_version_is_the_projects():
    expected = os.environ.get("KESSARIN_VERSION")
    if expected is None:
        pytest.skip("KESSARIN_VERSION is set by CTest")
    assert kessarin.__version__ == expected


def test_help_shows_the_docstrings():
    text = pydoc.render_doc(kessarin.Space, renderer=pydoc.plaintext)
    for words in ("class Space", "torus of width x height cells", "step(n: int = 1", "The GIL", "KeyboardInterrupt",
                  "census() -> dict", "not a copy", "random_fill(density", "seed"):
        assert words in text, words
    assert "read_rle" in pydoc.render_doc(kessarin, renderer=pydoc.plaintext)


@pytest.mark.parametrize("form", ["str path", "PathLike", "bytes path", "str text", "bytes text"])
def test_a_rule_and_a_pattern_as_path_or_text_give_the_same_space(form):
    files = [EXAMPLES / "rulekess", EXAMPLES / "13-2.img"]
    make = {"str path": str, "PathLike": lambda path: path, "bytes path": os.fsencode,
            "str text": lambda path: path.read_text(), "bytes text": lambda path: path.read_bytes()}[form]
    reference = kessarin.Space(200, 200, files[0])
    reference.place(files[1])
    reference.step(30)
    space = kessarin.Space(200, 200, make(files[0]))
    space.place(make(files[1]))
    space.step(30)
    assert (space.cells == reference.cells).all()


def test_an_rle_text_is_placed_as_rle():
    space = kessarin.Space(9, 5, EXAMPLES / "parity" / "rules")
    space.place("#C two cells\nx = 3, y = 1\nA.H!\n")
    assert space.cells[2].tolist() == [0, 0, 0, 1, 0, 8, 0, 0, 0]


def test_read_rle_gives_the_cells_and_the_rule_name():
    cells, rule = kessarin.read_rle("x = 4, y = 2, rule = mine:T8,6\n2A$.3C!\n")
    assert cells.dtype == numpy.uint8
    assert cells.tolist() == [[1, 1, 0, 0], [0, 3, 3, 3]]
    assert rule == "mine:T8,6"
    cells, rule = kessarin.read_rle("x = 1, y = 1\nB!\n")
    assert cells.tolist() == [[2]] and rule == ""


def test_the_generation_can_be_set_and_moves_with_the_steps():
    space = kessarin.Space(8, 8, EXAMPLES / "rulekess")
    assert space.generation == 0
    space.generation = 1000
    space.step(5)
    assert space.generation == 1005
    assert "8 x 8 at generation 1005" in repr(space)


def test_the_colours_are_the_windows():
    header = next(SOURCE_DIR.glob("src/**/state_colors.h")).read_text()
    table = re.findall(r"^ *\{(\d+), *(\d+), *(\d+)\},", header, re.MULTILINE)
    assert kessarin.STATE_COLORS == tuple(tuple(map(int, rgb)) for rgb in table)
    assert kessarin.STATE_COLORS[3] == (255, 0, 255)  # magenta, as the window draws the signals
    picture = kessarin.to_rgb(numpy.array([[0, 2], [7, 8]], dtype=numpy.uint8))
    assert picture.shape == (2, 2, 3) and picture.dtype == numpy.uint8
    assert picture[1, 1].tolist() == list(kessarin.STATE_COLORS[8])


def test_the_space_of_a_step_of_zero_generations_is_unchanged():
    space = kessarin.Space(30, 30, EXAMPLES / "rulekess")
    space.random_fill(0.5, region=(10, 10), seed=4)
    before = space.cells.copy()
    space.step(0)
    assert space.generation == 0 and (space.cells == before).all()
    assert before[:10].sum() == 0 and before[10:20, 10:20].any()
