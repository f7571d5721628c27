"""Running a candidate and judging it: the evaluators and the fitness.

An evaluator runs a rule file's text from the starting pattern and returns
the samples of the run: for generation 0 and every ``every`` generations
after it, the count of each state and the ring columns of the batch tool
(``rings``: the groups of cells that ring highlighting marks, joined through
their four edge neighbours across the torus; ``ring_cells``: those cells).
There are two, giving the same samples: :func:`run_with_module` steps a
``kessarin.Space`` in this process, :func:`run_with_batch` runs
``kessarin-batch``. :func:`fitness` turns the samples into one number.
"""

from __future__ import annotations

import csv
import io
import math
import os
import subprocess
import sys
import tempfile
from dataclasses import dataclass
from typing import Callable, Optional


@dataclass(frozen=True)
class Run:
    """What every candidate's run shares."""

    pattern: str  # the starting pattern's text (an image file)
    width: int = 200
    height: int = 200
    generations: int = 2000
    every: int = 1


@dataclass(frozen=True)
class Sample:
    """One sampled generation, as a row of the batch tool's statistics."""

    generation: int
    counts: tuple[int, ...]  # cells of each state 0 to 8
    rings: int
    ring_cells: int


Evaluator = Callable[[str, Run], list[Sample]]


def run_with_batch(rule_text: str, run: Run, batch: str = "kessarin-batch",
                   scratch: Optional[str] = None) -> list[Sample]:
    """The samples of a run of ``kessarin-batch`` (one thread: the search
    runs one candidate a core). Its files go into a temporary folder, in
    ``scratch`` when given."""
    with tempfile.TemporaryDirectory(prefix="ring-search-", dir=scratch) as folder:
        rules = os.path.join(folder, "rules")
        pattern = os.path.join(folder, "pattern.img")
        with open(rules, "w") as f:
            f.write(rule_text)
        with open(pattern, "w") as f:
            f.write(run.pattern)
        out = subprocess.run(
            [batch, "-q", "-t", "1", "-r", rules, "-i", pattern, "-s", f"{run.width}x{run.height}",
             "-n", str(run.generations), "--every", str(run.every), "--rings", "--stats", "-"],
            check=True, capture_output=True, text=True).stdout
    return parse_stats(out)


def parse_stats(text: str) -> list[Sample]:
    """Samples from the batch tool's CSV with the ring columns."""
    samples = []
    for row in csv.DictReader(io.StringIO(text)):
        samples.append(Sample(int(row["generation"]), tuple(int(row[f"state{s}"]) for s in range(9)),
                              int(row["rings"]), int(row["ring_cells"])))
    return samples


# Where make python leaves the module, in the repository this file is in.
BUILT_MODULE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build", "python")


def import_module():
    """The module kessarin: as installed or on PYTHONPATH, else as make
    python built it in this repository. Raises ImportError without it.

    A folder named kessarin that holds no built module (a build folder
    that configured the module's sources but has not built it) imports as
    an empty namespace; it counts as no module."""
    try:
        import kessarin
        if hasattr(kessarin, "Space"):
            return kessarin
        del sys.modules["kessarin"]
    except ImportError:
        pass
    if not os.path.isfile(os.path.join(BUILT_MODULE, "kessarin", "__init__.py")):
        raise ImportError("the module kessarin is neither installed nor built in " + BUILT_MODULE)
    if BUILT_MODULE not in sys.path:
        sys.path.append(BUILT_MODULE)
    import kessarin
    if not hasattr(kessarin, "Space"):
        del sys.modules["kessarin"]
        raise ImportError("the module kessarin in " + BUILT_MODULE + " is not whole")
    return kessarin


def run_with_module(rule_text: str, run: Run) -> list[Sample]:
    """The samples of a run of ``kessarin.Space`` in this process."""
    kessarin = import_module()
    space = kessarin.Space(run.width, run.height, rule_text)
    space.place(run.pattern)
    samples = [module_sample(space)]
    done = 0
    while done < run.generations:
        n = min(run.every, run.generations - done)
        space.step(n, threads=1)
        done += n
        samples.append(module_sample(space))
    return samples


def module_sample(space) -> Sample:
    """The sample of a space's current generation."""
    groups, cells = space.rings()
    return Sample(int(space.generation), tuple(int(c) for c in space.counts()), int(groups), int(cells))


def find_evaluator(name: str, batch: Optional[str], scratch: Optional[str] = None) -> Evaluator:
    """The evaluator named "module" or "batch" (its files in ``scratch``);
    "auto" takes the module when it can be imported, the batch tool
    otherwise."""
    if name == "auto":
        try:
            import_module()
            name = "module"
        except ImportError:
            name = "batch"
    if name == "module":
        return run_with_module
    if name == "batch":
        tool = batch or "kessarin-batch"
        return lambda rule_text, run: run_with_batch(rule_text, run, tool, scratch)
    raise ValueError(f"unknown evaluator {name!r}")


# The fitness. A sample scores by its ring groups, log-scaled so that growth
# from one ring to a few counts as much as from a few to many, times three
# shares from 0 to 1: of its cells of states 2 and 3 that are ring cells (a
# churning mess with accidental rings in it scores little); of its rings'
# mean size on the way to ROUND_SIZE (the smallest ring, a block of 2 x 2,
# has no hole: rings of blocks alone score a twentieth); and a fill penalty, so
# that a space covered by 2s and 3s (or any other state) scores nothing.
FILL_FREE = 0.15   # share of non-empty cells below which nothing is taken off
FILL_ZERO = 0.40   # share at which a sample scores nothing
ROUND_SIZE = 12    # mean ring size from which rings count in full
ROUND_FLOOR = 0.05  # the share for rings of blocks alone (mean size 4)


def sample_score(s: Sample) -> float:
    """The score of one sample."""
    total = sum(s.counts)
    filled = (total - s.counts[0]) / total
    fill = 1.0 if filled <= FILL_FREE else max(0.0, (FILL_ZERO - filled) / (FILL_ZERO - FILL_FREE))
    s23 = s.counts[2] + s.counts[3]
    purity = s.ring_cells / s23 if s23 else 0.0
    mean_size = s.ring_cells / s.rings if s.rings else 4
    roundness = ROUND_FLOOR + (1 - ROUND_FLOOR) * min(1.0, (mean_size - 4) / (ROUND_SIZE - 4))
    return math.log2(1 + s.rings) * purity * fill * roundness


def fitness(samples: list[Sample], window: int = 1, presence: float = 0.0) -> float:
    """The mean score of the whole run plus that of its second half: rings
    that multiply, and stay. 0 unless the run starts from exactly one ring
    group. A ring that just stands scores 2. With a window of B samples,
    each sample scores the best of the B samples that start at it, so
    that rings that come back every B samples (as an oscillator's do) count
    as standing ones. A presence weight P from 0 to 1 takes off up to P for
    rings that are there in few samples: the fitness is multiplied by
    1 - P + P x the share of samples with whole rings (at least one ring
    group, and half their 2s and 3s ring cells)."""
    if not samples or samples[0].rings != 1:
        return 0.0
    single = [sample_score(s) for s in samples[1:]] or [0.0]
    scores = [max(single[i:i + window]) for i in range(len(single))]
    later = scores[len(scores) // 2:]
    whole = sum(s.rings > 0 and 2 * s.ring_cells >= s.counts[2] + s.counts[3] for s in samples[1:])
    share = whole / max(1, len(samples) - 1)
    return (sum(scores) / len(scores) + sum(later) / len(later)) * (1 - presence + presence * share)
