"""Every kind of failure raises its kessarin.Error subclass, with the
programs' message, and the Python process lives on: each case runs in a
child Python that makes the failing call, tells what it caught, and then
steps a space. And spaces opened and closed by the ten thousand keep the
memory flat."""

import os
import re
import textwrap

import pytest

import kessarin
from conftest import EXAMPLES, run_python

RULE = str(EXAMPLES / "rulekess")

# id: the failing call (space is a 10 x 10 space of rulekess), the class
# raised, its message (a regular expression).
FAILURES = {
    "a missing rule file": ("kessarin.Space(10, 10, 'no/such/rules')", "FileError",
                            r'Rule file "no/such/rules" cannot be opened\.'),
    "a situation defined twice": ("kessarin.Space(10, 10, '123450\\n123451\\n')", "ContentError",
                                  r"Situation 12345 is being defined twice!"),
    "a space of no cells": ("kessarin.Space(0, 10, RULE)", "ArgumentError", r".+"),
    "a space too large for memory": ("kessarin.Space(2**31 - 1, 2**31 - 1, RULE)", "NoMemoryError", r".+"),
    "a missing image file": ("space.place('no-such.img')", "FileError",
                             r'Image file "no-such\.img" cannot be opened\.'),
    "an image sticking out": ("space.place('1' * 11 + '\\n')", "ArgumentError",
                              r'Image file "<pattern 1>" sticks out from the space\.'),
    "five images": ("space.place(*['1\\n'] * 5)", "ArgumentError", r"Too many image files\."),
    "a missing RLE file": ("space.place('no-such.rle')", "FileError",
                           r'RLE file "no-such\.rle" cannot be opened\.'),
    "an RLE text that is not one": ("kessarin.read_rle('x = 2, y = 1\\n2Z!\\n')", "ContentError",
                                    r'RLE file "<text>", line 2: .+\.'),
    "a density above 1": ("space.random_fill(1.5)", "ArgumentError", r".+"),
    "a region larger than the space": ("space.random_fill(0.5, region=(11, 4))", "ArgumentError", r".+"),
    "a negative step": ("space.step(-1)", "ArgumentError", r"-1 generations: there must be 0 or more\."),
    "no threads": ("space.step(1, threads=0)", "ArgumentError", r"0 threads: there must be 1 or more, or None\."),
    "too many threads": ("space.step(1, threads=100000)", "ArgumentError", r"100000 threads: .+\."),
    "no pattern": ("space.place()", "ArgumentError", r"No image file to place\."),
    "an empty region": ("space.random_fill(0.5, region=(3, 0))", "ArgumentError",
                        r"Region 3 x 0: both sides must be 1 or more\."),
    "a save into a missing folder": ("space.save('no/such/folder/g.img')", "FileError",
                                     r'Image file "no/such/folder/g\.img" cannot be opened.*'),
    "an export into a missing folder": ("kessarin.export_rule(RULE, 'no/such/folder/x.rule')", "FileError",
                                        r'Rule table file "no/such/folder/x\.rule" cannot be opened.*'),
}

# Kinds whose built-in base class Python's own functions would raise.
BUILT_IN_BASES = {"FileError": OSError, "ContentError": ValueError, "ArgumentError": ValueError,
                  "NoMemoryError": MemoryError, "NoThreadsError": RuntimeError}

CHILD = textwrap.dedent("""
    import sys, kessarin
    RULE = sys.argv[1]
    space = kessarin.Space(10, 10, RULE)
    try:
        {call}
        print("nothing raised")
    except kessarin.Error as error:
        print(type(error).__name__)
        print(str(error))
    space.place("1\\n")
    space.step(2)
    print("alive at", space.generation)
""")


@pytest.mark.parametrize("case", FAILURES.keys())
def test_a_failure_raises_its_class_with_the_programs_message(case, tmp_path):
    call, class_name, message = FAILURES[case]
    child = run_python(CHILD.format(call=call), RULE, cwd=tmp_path)
    lines = child.stdout.splitlines()
    assert child.returncode == 0 and lines[-1:] == ["alive at 2"], child.stdout + child.stderr
    assert lines[0] == class_name
    assert re.fullmatch(message, lines[1]), lines[1]
    assert issubclass(getattr(kessarin, class_name), (kessarin.Error, BUILT_IN_BASES[class_name]))
    assert list(tmp_path.iterdir()) == []  # a failed save or export leaves nothing


def test_the_error_classes_are_those_of_pythons_own_failures():
    assert issubclass(kessarin.FileError, OSError) and issubclass(kessarin.FileError, kessarin.Error)
    assert issubclass(kessarin.ContentError, ValueError) and issubclass(kessarin.ContentError, kessarin.Error)
    assert issubclass(kessarin.ArgumentError, ValueError)
    with pytest.raises(OSError):
        kessarin.Space(4, 4, "no-such-rules")


def test_arguments_of_the_wrong_type_raise_type_error():
    with pytest.raises(TypeError):
        kessarin.Space(4, 4, 42)
    space = kessarin.Space(4, 4, RULE)
    with pytest.raises(TypeError):
        space.place(3.5)


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def open_and_close(count, rule_text):
    for number in range(count):
        space = kessarin.Space(64, 48, rule_text)
        space.random_fill(0.3, seed=number)
        space.step(2)
        space.cells
        del space


def test_ten_thousand_spaces_opened_and_closed_keep_the_memory_flat():
    rule_text = (EXAMPLES / "rulekess").read_text()
    open_and_close(1000, rule_text)  # what the allocator keeps for later is taken here
    before = resident_bytes()
    open_and_close(10000, rule_text)
    growth = resident_bytes() - before
    assert growth < 4 << 20, "%d bytes more after 10,000 spaces" % growth
