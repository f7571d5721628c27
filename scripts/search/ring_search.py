#!/usr/bin/python3
"""A genetic search for rule sets in which rings multiply.

Each candidate is a rule file's lines over a few states (by default 0, 2 and
3; the completion decides the rest). It runs from one ring of states 2 and 3
(``ring.img`` here) in a space of 200 x 200 cells for 2000 generations
(``--steps``), and scores by the ring groups of its samples (see
``evaluate.fitness``). Each generation of the search keeps the best few,
and fills the rest of the population with children of parents chosen by
tournament: a crossover of their rule lines, then mutation. The same seed
and settings give the same search, on any number of workers.

    /usr/bin/python3 scripts/search/ring_search.py --out search-out --seed 7 \\
        --population 40 --generations 60 --workers 5 --batch build/kessarin-batch

Files in the folder of ``--out``, each written whole (under a temporary name,
then renamed):

- ``log.csv``: ``generation,best,median,mean,evaluated,seconds``, a row for
  every generation of the search;
- ``best.rules``: the best rule set found, a rule file, with a comment that
  says how it was found;
- ``best.csv``: that rule set's samples (``generation,state0..state8,rings,
  ring_cells``);
- ``champions/gNNNN.rules``: every rule set that became the best, by the
  generation of the search it was found in.

``plot.py OUT`` draws ``log.png`` (best and median fitness) and
``best.png`` (ring groups over the best one's run) with matplotlib.

The evaluator (``--evaluator``): ``module`` steps ``kessarin.Space`` in the
worker processes, ``batch`` runs ``kessarin-batch`` (``--batch`` names it),
``auto`` (the default) takes the module when it can be imported (installed,
on PYTHONPATH, or built by make python in this repository's build/python),
the batch tool otherwise. Both give the same samples.
"""

from __future__ import annotations

import argparse
import multiprocessing
import os
import random
import shutil
import signal
import statistics
import sys
import tempfile
import time
from typing import Optional

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import evaluate  # noqa: E402
import genome as gen  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def parse_arguments(argv: Optional[list[str]] = None) -> argparse.Namespace:
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--out", required=True, help="folder of the log and result files (made when missing)")
    p.add_argument("--seed", type=int, default=1, help="seed of the search (default 1)")
    p.add_argument("--population", type=int, default=40, help="candidates a generation (default 40)")
    p.add_argument("--generations", type=int, default=40, help="generations of the search (default 40)")
    p.add_argument("--states", default="0,2,3", help="states of the rule lines (default 0,2,3)")
    p.add_argument("--start", action="append", default=[], metavar="FILE[@MAP]",
                   help="one of our own rule files as a start, states renamed by MAP (e.g. "
                        "examples/parity/rules@1:2); repeatable")
    p.add_argument("--pattern", default=os.path.join(HERE, "ring.img"), help="starting pattern (default ring.img)")
    p.add_argument("--space", default="200x200", help="space WxH (default 200x200)")
    p.add_argument("--steps", type=int, default=2000, help="generations of each candidate's run (default 2000)")
    p.add_argument("--every", type=int, default=1, help="sample every K generations (default 1: rings that come and go score by the share of generations they are there)")
    p.add_argument("--window", type=int, default=1,
                   help="each sample scores the best of the next W samples (default 1: its own)")
    p.add_argument("--presence", type=float, default=0.0,
                   help="weight from 0 to 1 of the share of samples with whole rings (default 0)")
    p.add_argument("--mutation", type=float, default=0.03, help="chance of a gene to change (default 0.03)")
    p.add_argument("--elite", type=int, default=2, help="best candidates kept as they are (default 2)")
    p.add_argument("--tournament", type=int, default=3, help="tournament size of the selection (default 3)")
    p.add_argument("--workers", type=int, default=os.cpu_count() or 1, help="processes (default: the cores)")
    p.add_argument("--evaluator", choices=["auto", "module", "batch"], default="auto")
    p.add_argument("--batch", help="the batch tool (default kessarin-batch on PATH)")
    args = p.parse_args(argv)
    if args.population < 2 or args.generations < 1 or args.elite >= args.population:
        p.error("need --population >= 2, --generations >= 1 and --elite < --population")
    try:
        args.states = gen.parse_states(args.states)
        args.width, args.height = (int(v) for v in args.space.lower().split("x"))
    except ValueError as e:
        p.error(str(e))
    return args


def write_whole(path: str, text: str) -> None:
    """Writes a file under a temporary name and renames it: never half a file."""
    part = path + ".part"
    with open(part, "w") as f:
        f.write(text)
    os.replace(part, path)


# The worker processes' shared settings, set once by init_worker.
_worker: dict = {}


def end_on_signal(signum, frame) -> None:
    """SIGTERM ends the search as an exception would, so that its scratch
    folder is removed on the way out."""
    raise SystemExit(128 + signum)


def init_worker(evaluator_name: str, batch: Optional[str], scratch: str, run: evaluate.Run, window: int,
                presence: float) -> None:
    _worker["evaluate"] = evaluate.find_evaluator(evaluator_name, batch, scratch)
    _worker["run"] = run
    _worker["window"] = window
    _worker["presence"] = presence


def judge(rule_text: str) -> tuple[float, list[evaluate.Sample]]:
    """In a worker: the fitness and the samples of one rule set."""
    samples = _worker["evaluate"](rule_text, _worker["run"])
    return evaluate.fitness(samples, _worker["window"], _worker["presence"]), samples


def first_population(args: argparse.Namespace, rng: random.Random) -> list[gen.Genome]:
    """The starts from our own rule files, then random tables."""
    population = []
    for start in args.start:
        path, _, mapping = start.partition("@")
        with open(path) as f:
            population.append(gen.genome_from_rules(f.read(), args.states, gen.parse_mapping(mapping)))
    while len(population) < args.population:
        population.append(gen.random_genome(rng, args.states))
    return population[: args.population]


def select(rng: random.Random, ranked: list[tuple[float, gen.Genome]], size: int) -> gen.Genome:
    """Tournament selection: the fittest of ``size`` drawn at random."""
    return max(rng.sample(ranked, min(size, len(ranked))), key=lambda fg: fg[0])[1]


def next_population(args: argparse.Namespace, rng: random.Random,
                    ranked: list[tuple[float, gen.Genome]]) -> list[gen.Genome]:
    """The elite, then children: crossover of two parents, then mutation."""
    children = [g for _, g in ranked[: args.elite]]
    while len(children) < args.population:
        a = select(rng, ranked, args.tournament)
        b = select(rng, ranked, args.tournament)
        children.append(gen.mutate(rng, gen.crossover(rng, a, b), args.mutation))
    return children


def samples_csv(samples: list[evaluate.Sample]) -> str:
    head = "generation," + ",".join(f"state{s}" for s in range(9)) + ",rings,ring_cells\n"
    return head + "".join(f"{s.generation}," + ",".join(map(str, s.counts)) + f",{s.rings},{s.ring_cells}\n"
                          for s in samples)


def search(args: argparse.Namespace) -> float:
    """Runs the search, writing the files as it goes; returns the best fitness."""
    os.makedirs(os.path.join(args.out, "champions"), exist_ok=True)
    with open(args.pattern) as f:
        run = evaluate.Run(f.read(), args.width, args.height, args.steps, args.every)
    # The runs' files go into one scratch folder, removed at the end
    # whatever happens: a worker ended by a signal cannot remove its own.
    scratch = tempfile.mkdtemp(prefix="ring-search-")
    try:
        with multiprocessing.get_context("spawn").Pool(
                args.workers, init_worker,
                (args.evaluator, args.batch, scratch, run, args.window, args.presence)) as pool:
            best = evolve(args, pool)
            pool.close()  # the workers end by themselves, not by a signal
            pool.join()
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return best


def evolve(args: argparse.Namespace, pool) -> float:
    """The generations of the search, each candidate judged once on the pool's
    workers; writes the files as it goes and returns the best fitness."""
    rng = random.Random(args.seed)
    cache: dict[tuple, tuple[float, list[evaluate.Sample]]] = {}
    log = "generation,best,median,mean,evaluated,seconds\n"
    best: Optional[tuple[float, gen.Genome]] = None
    started = time.monotonic()
    population = first_population(args, rng)
    for generation in range(args.generations):
        fresh = list({g.key(): g for g in population if g.key() not in cache}.values())
        for g, result in zip(fresh, pool.map(judge, [g.rule_text() for g in fresh], chunksize=1)):
            cache[g.key()] = result
        ranked = sorted(((cache[g.key()][0], g) for g in population), key=lambda fg: -fg[0])
        scores = [f for f, _ in ranked]
        if best is None or ranked[0][0] > best[0]:
            best = ranked[0]
            write_best(args, generation, best, cache[best[1].key()][1], time.monotonic() - started)
        log += (f"{generation},{scores[0]:.4f},{statistics.median(scores):.4f},"
                f"{statistics.fmean(scores):.4f},{len(fresh)},{time.monotonic() - started:.1f}\n")
        write_whole(os.path.join(args.out, "log.csv"), log)
        print(f"generation {generation}: best {scores[0]:.3f} median {statistics.median(scores):.3f} "
              f"({len(fresh)} run)", flush=True)
        population = next_population(args, rng, ranked)
    return best[0] if best else 0.0


def write_best(args: argparse.Namespace, generation: int, best: tuple[float, gen.Genome],
               samples: list[evaluate.Sample], seconds: float) -> None:
    """best.rules, best.csv and the champion of this generation."""
    fit, g = best
    peak = max(samples, key=lambda s: s.rings)
    title = (f"Found by scripts/search/ring_search.py --seed {args.seed} --population {args.population} "
             f"--states {','.join(map(str, args.states))} --steps {args.steps} --every {args.every} "
             f"--window {args.window} --presence {args.presence}\n"
             f"in generation {generation} of the search, after {seconds:.0f} s: fitness {fit:.4f}, "
             f"{peak.rings} ring groups at generation {peak.generation}.")
    write_whole(os.path.join(args.out, "best.rules"), g.rule_text(title))
    write_whole(os.path.join(args.out, "best.csv"), samples_csv(samples))
    write_whole(os.path.join(args.out, "champions", f"g{generation:04d}.rules"), g.rule_text(title))


def main(argv: Optional[list[str]] = None) -> int:
    args = parse_arguments(argv)
    signal.signal(signal.SIGTERM, end_on_signal)  # the pool's workers are ended with it
    try:
        search(args)
    except (OSError, ValueError) as e:
        print(f"ring_search.py: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
