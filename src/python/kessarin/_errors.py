"""The exceptions of kessarin: one base class, and a subclass for each kind
of failure that the engine reports, each also a subclass of the built-in
exception that Python's own functions raise for that kind.

The message of an exception is the message that the programs kessarin and
kessarin-batch write for the same failure, without its line end."""


class Error(Exception):
    """Any failure reported by the kessarin engine."""


class FileError(Error, OSError):
    """A file cannot be opened, read or written (also an OSError)."""


class ContentError(Error, ValueError):
    """A rule, image or RLE text that is not one (also a ValueError)."""


class ArgumentError(Error, ValueError):
    """A size, density, region, count or state out of range (also a ValueError)."""


class NoMemoryError(Error, MemoryError):
    """A space or its step too large for memory (also a MemoryError)."""


class NoThreadsError(Error, RuntimeError):
    """The threads of a step cannot be had (also a RuntimeError)."""
