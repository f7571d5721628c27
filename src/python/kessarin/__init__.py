"""kessarin: the nine-state cellular automaton on a torus, from Python.

A Space holds a torus of cells in states 0 to 8 and the completed rules
of a rule file; place() or random_fill() makes the first generation,
step() computes the next ones, and cells is the current generation as a
numpy array that views the engine's cells without a copy:

    import kessarin
    space = kessarin.Space(200, 200, "examples/rulekess")
    space.place("examples/13-2.img")
    space.step(100)
    print(space.counts(), space.rings(), space.census())

Failures raise kessarin.Error: FileError (also an OSError) for a file
that cannot be opened, read or written, ContentError (also a ValueError)
for a rule, image or RLE text that is not one, ArgumentError (also a
ValueError) for a value out of range, NoMemoryError and NoThreadsError.
Each carries the message the programs kessarin and kessarin-batch write.

STATE_COLORS holds the window's colour of each state, and to_rgb()
turns cells into an RGB picture in those colours.
"""

from kessarin._errors import (ArgumentError, ContentError, Error, FileError, NoMemoryError,
                              NoThreadsError)
from kessarin._kessarin import Space, export_rule, read_rle
from kessarin._kessarin import version as _version
from kessarin._state_colors import STATE_COLORS

__version__ = _version()

# Shown as kessarin.Space and kessarin.read_rle, where users find them.
for _name in ("Space", "export_rule", "read_rle"):
    globals()[_name].__module__ = __name__


def to_rgb(cells):
    """The cells (an array of states 0 to 8) as an RGB picture: a uint8
    array of shape cells.shape + (3,), each cell in its state's colour of
    STATE_COLORS, the window's colours."""
    import numpy

    return numpy.asarray(STATE_COLORS, dtype=numpy.uint8)[numpy.asarray(cells)]


__all__ = ["ArgumentError", "ContentError", "Error", "FileError", "NoMemoryError", "NoThreadsError",
           "STATE_COLORS", "Space", "export_rule", "read_rle", "to_rgb", "__version__"]
