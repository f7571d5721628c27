"""Candidate rule sets of the ring search: a gene for every rotation class.

A candidate is the set of rule lines of a rule file over a few states (by
default 0, 2 and 3). Its genes are the rotation classes of the situations
whose five states are all among them, each class holding a next state among
them or ``None``: no line, so that the program's completion decides (a cell
of state 1 to 7 whose situation no line covers becomes 8, an empty one stays
empty). Start reading at :class:`Genome`.
"""

from __future__ import annotations

import itertools
import random
from typing import Optional, Sequence

Situation = tuple[int, int, int, int, int]  # cell, top, right, bottom, left


def canonical(situation: Situation) -> Situation:
    """The smallest of a situation's four rotations: one name for its class."""
    c, t, r, b, l = situation
    ring = (t, r, b, l)
    return min((c,) + ring[k:] + ring[:k] for k in range(4))


def classes_over(states: Sequence[int]) -> list[Situation]:
    """Every rotation class of the situations over ``states``, sorted."""
    found = {canonical((c,) + n) for c in states for n in itertools.product(states, repeat=4)}
    return sorted(found)


class Genome:
    """Next states (or ``None``) for the rotation classes over ``states``."""

    def __init__(self, states: Sequence[int], genes: dict[Situation, Optional[int]]):
        self.states = tuple(states)
        self.classes = classes_over(self.states)
        self.genes = {k: genes.get(k) for k in self.classes}

    def key(self) -> tuple:
        """A hashable value equal for equal rule sets (the fitness cache's key)."""
        return tuple(self.genes[k] for k in self.classes)

    def rule_text(self, title: str = "") -> str:
        """The rule file: one line a defined class, written as its canonical
        situation, commented by the cell and its neighbours."""
        lines = [f"# {line}" for line in title.splitlines()] if title else []
        for k in self.classes:
            nxt = self.genes[k]
            if nxt is not None:
                lines.append("".join(map(str, k)) + str(nxt))
        return "\n".join(lines) + "\n"

    def defined(self) -> int:
        """How many classes have a line."""
        return sum(v is not None for v in self.genes.values())


def alleles(states: Sequence[int]) -> list[Optional[int]]:
    """What a gene may hold: a state or no line."""
    return [None] + list(states)


def random_genome(rng: random.Random, states: Sequence[int], p_undefined: float = 0.3) -> Genome:
    """A random table; the empty situation stays empty so that the space
    does not fill from nothing."""
    genes: dict[Situation, Optional[int]] = {}
    for k in classes_over(states):
        genes[k] = None if rng.random() < p_undefined else rng.choice(list(states))
    genes[(0, 0, 0, 0, 0)] = None
    return Genome(states, genes)


def parse_rule_lines(text: str) -> dict[Situation, int]:
    """The rule lines of a rule file's text, as the program reads them: six
    digits 0 to 8 at the start of a line; every other line is skipped."""
    found: dict[Situation, int] = {}
    for line in text.splitlines():
        head = line[:6]
        if len(head) == 6 and all(ch in "012345678" for ch in head):
            digits = tuple(int(ch) for ch in head)
            found[canonical(digits[:5])] = digits[5]  # type: ignore[index]
    return found


def genome_from_rules(text: str, states: Sequence[int], mapping: dict[int, int]) -> Genome:
    """A start from one of our own rule files: its lines whose states, renamed
    by ``mapping`` (e.g. 1 to 2), all fall among ``states``."""
    genes: dict[Situation, Optional[int]] = {}
    for situation, nxt in parse_rule_lines(text).items():
        renamed = tuple(mapping.get(s, s) for s in situation + (nxt,))
        if all(s in states for s in renamed):
            genes[canonical(renamed[:5])] = renamed[5]  # type: ignore[arg-type]
    return Genome(states, genes)


def mutate(rng: random.Random, genome: Genome, rate: float) -> Genome:
    """Each gene changed to another allele with probability ``rate``; at
    least one gene changes."""
    genes = dict(genome.genes)
    choices = alleles(genome.states)
    keys = [k for k in genome.classes if k != (0, 0, 0, 0, 0)]
    picked = [k for k in keys if rng.random() < rate] or [rng.choice(keys)]
    for k in picked:
        genes[k] = rng.choice([a for a in choices if a != genes[k]])
    return Genome(genome.states, genes)


def crossover(rng: random.Random, a: Genome, b: Genome) -> Genome:
    """Uniform crossover of rule lines: each class from one parent or the other,
    whole cell states at a time half of the time (lines of one cell state
    often work together)."""
    genes: dict[Situation, Optional[int]] = {}
    if rng.random() < 0.5:
        from_a = {s: rng.random() < 0.5 for s in a.states}
        for k in a.classes:
            genes[k] = (a if from_a[k[0]] else b).genes[k]
    else:
        for k in a.classes:
            genes[k] = (a if rng.random() < 0.5 else b).genes[k]
    return Genome(a.states, genes)


def parse_states(text: str) -> list[int]:
    """States of the search from "0,2,3": 0, 2 and 3 must be among them."""
    states = sorted({int(s) for s in text.split(",") if s.strip()})
    if not set(states) <= set(range(9)) or not {0, 2, 3} <= set(states):
        raise ValueError(f"states {text!r}: digits 0 to 8 holding 0, 2 and 3")
    return states


def parse_mapping(text: str) -> dict[int, int]:
    """A renaming of states from "1:2,4:3"."""
    mapping = {}
    for pair in filter(None, (p.strip() for p in text.split(","))):
        src, _, dst = pair.partition(":")
        mapping[int(src)] = int(dst)
    return mapping

