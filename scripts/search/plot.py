#!/usr/bin/python3
"""Plots of a ring search's folder, with matplotlib (Debian's python3-matplotlib).

    /usr/bin/python3 scripts/search/plot.py OUT

draws ``OUT/log.png``, the best and the median fitness of every generation of
the search from ``log.csv``, and ``OUT/best.png``, the ring groups and the
mean ring size over the best rule set's run from ``best.csv``. Either is
left out when its CSV is missing.

    /usr/bin/python3 scripts/search/plot.py --rings STATS.csv PNG [TITLE]

draws the same plot of the rings for any CSV with the columns generation,
rings and ring_cells, such as the batch tool's ``--rings --stats``.
"""

from __future__ import annotations

import csv
import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def read_columns(path: str) -> dict[str, list[float]]:
    """A CSV with a header as columns of numbers."""
    with open(path) as f:
        rows = list(csv.DictReader(f))
    return {k: [float(r[k]) for r in rows] for k in (rows[0].keys() if rows else [])}


def plot_log(log: str, png: str) -> None:
    """Best and median fitness over the generations of the search."""
    c = read_columns(log)
    fig, ax = plt.subplots(figsize=(7, 4), dpi=100)
    ax.plot(c["generation"], c["best"], label="best")
    ax.plot(c["generation"], c["median"], label="median")
    ax.set_xlabel("generation of the search")
    ax.set_ylabel("fitness")
    ax.set_title("Ring search")
    ax.grid(alpha=0.3)
    ax.legend()
    fig.tight_layout()
    fig.savefig(png)
    plt.close(fig)


def plot_rings(samples: str, png: str, title: str = "Rings over the run", window: int = 8) -> None:
    """Ring groups (left axis) and their mean size (right axis, dots) over a
    run, from CSV with the columns generation, rings and ring_cells. Rings
    of an oscillator come and go from one generation to the next, so the
    groups are drawn faintly for every sample and boldly as the most of
    every ``window`` samples."""
    c = read_columns(samples)
    rings = c["rings"]
    most = [max(rings[max(0, i - window + 1): i + 1]) for i in range(len(rings))]
    fig, ax = plt.subplots(figsize=(7, 4), dpi=100)
    ax.plot(c["generation"], rings, color="tab:blue", alpha=0.25, linewidth=0.5, label="ring groups")
    ax.plot(c["generation"], most, color="tab:blue", label=f"most in {window} samples")
    ax.set_xlabel("generation")
    ax.set_ylabel("ring groups", color="tab:blue")
    size = ax.twinx()
    ringed = [(g, cells / n) for g, n, cells in zip(c["generation"], rings, c["ring_cells"]) if n]
    if ringed:
        size.scatter(*zip(*ringed), s=2, color="tab:orange", alpha=0.5, label="mean ring size")
    size.set_ylabel("mean ring size (cells)", color="tab:orange")
    ax.set_title(title)
    ax.grid(alpha=0.3)
    ax.legend(loc="lower right")
    fig.tight_layout()
    fig.savefig(png)
    plt.close(fig)


def main(argv: list[str]) -> int:
    if len(argv) in (4, 5) and argv[1] == "--rings":
        plot_rings(argv[2], argv[3], *argv[4:])
        return 0
    if len(argv) != 2:
        print("usage: plot.py OUT\n       plot.py --rings STATS.csv PNG [TITLE]", file=sys.stderr)
        return 2
    out = argv[1]
    for name, draw in (("log", plot_log), ("best", plot_rings)):
        path = os.path.join(out, name + ".csv")
        if os.path.exists(path):
            draw(path, os.path.join(out, name + ".png"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
