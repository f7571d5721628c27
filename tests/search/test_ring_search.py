"""The ring search (scripts/search/) run as a person runs it: a tiny search
of two generations of a population of four, whose files must be whole.

Run by CTest with /usr/bin/python3 -B -m pytest; KESSARIN_BATCH names the
batch tool and KESSARIN_SOURCE_DIR the repository.
"""

import csv
import os
import pathlib
import subprocess
import sys
import tempfile

import pytest

SOURCE = os.environ.get("KESSARIN_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
SEARCH = os.path.join(SOURCE, "scripts", "search")
sys.path.insert(0, SEARCH)

import evaluate  # noqa: E402
import genome  # noqa: E402


def run_search(out, *extra):
    """The search's command line, as its docstring gives it, made tiny: on
    the module where it is built (PYTHONPATH), on the batch tool otherwise."""
    command = [sys.executable, "-B", os.path.join(SEARCH, "ring_search.py"), "--out", str(out),
               "--seed", "5", "--population", "4", "--generations", "2", "--workers", "2",
               "--steps", "300", "--every", "3", "--evaluator", "auto",
               "--batch", os.environ["KESSARIN_BATCH"], *extra]
    return subprocess.run(command, capture_output=True, text=True, timeout=120)


def read_csv(path):
    with open(path) as f:
        return list(csv.DictReader(f))


# Folders of our own rather than pytest's tmp_path, which keeps the last
# runs' folders: the suite leaves nothing behind.
@pytest.fixture
def tmp_path():
    with tempfile.TemporaryDirectory(prefix="ring-search-test-") as folder:
        yield pathlib.Path(folder)


@pytest.fixture(scope="module")
def searched():
    with tempfile.TemporaryDirectory(prefix="ring-search-test-") as folder:
        out = pathlib.Path(folder) / "out"
        done = run_search(out)
        assert done.returncode == 0, done.stderr
        yield out


def test_log_has_a_whole_row_for_every_generation(searched):
    rows = read_csv(searched / "log.csv")
    assert [int(r["generation"]) for r in rows] == [0, 1]
    for r in rows:
        assert set(r) == {"generation", "best", "median", "mean", "evaluated", "seconds"}
        assert float(r["best"]) >= float(r["median"]) >= 0
    assert float(rows[1]["best"]) >= float(rows[0]["best"])  # the elite is kept
    assert int(rows[0]["evaluated"]) == 4


def test_best_rules_are_a_rule_file_with_its_samples(searched):
    text = (searched / "best.rules").read_text()
    assert text.startswith("# Found by scripts/search/ring_search.py --seed 5")
    lines = genome.parse_rule_lines(text)
    assert lines and all(set(k) | {v} <= {0, 2, 3} for k, v in lines.items())
    samples = read_csv(searched / "best.csv")
    assert [int(s["generation"]) for s in samples] == list(range(0, 301, 3))
    assert int(samples[0]["rings"]) == 1  # the starting ring


def test_the_best_rules_give_the_samples_again(searched):
    # The batch tool on best.rules reproduces best.csv: the result is the
    # rule file as written, not a state of the search.
    with open(os.path.join(SEARCH, "ring.img")) as f:
        run = evaluate.Run(f.read(), 200, 200, 300, 3)
    again = evaluate.run_with_batch((searched / "best.rules").read_text(), run, os.environ["KESSARIN_BATCH"])
    assert [(s.generation, s.rings, s.ring_cells) for s in again] == [
        (int(r["generation"]), int(r["rings"]), int(r["ring_cells"])) for r in read_csv(searched / "best.csv")]


def test_nothing_half_written_is_left(searched):
    names = {p.name for p in searched.rglob("*")}
    assert not [n for n in names if n.endswith(".part")]
    assert {"log.csv", "best.rules", "best.csv", "champions"} <= names


def test_the_same_seed_gives_the_same_search(searched, tmp_path):
    again = tmp_path / "again"
    assert run_search(again, "--workers", "1").returncode == 0
    # The same rules; only the time in their comment may differ.
    same = [(searched / "best.rules").read_text(), (again / "best.rules").read_text()]
    assert [genome.parse_rule_lines(text) for text in same] == [genome.parse_rule_lines(same[0])] * 2
    assert (again / "best.csv").read_text() == (searched / "best.csv").read_text()
    first = [(r["generation"], r["best"], r["median"]) for r in read_csv(searched / "log.csv")]
    assert [(r["generation"], r["best"], r["median"]) for r in read_csv(again / "log.csv")] == first


def test_the_plots_are_drawn(searched):
    pytest.importorskip("matplotlib")
    done = subprocess.run([sys.executable, "-B", os.path.join(SEARCH, "plot.py"), str(searched)],
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    for name in ("log.png", "best.png"):
        assert (searched / name).read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


def test_a_bad_option_is_a_usage_error(tmp_path):
    done = run_search(tmp_path / "x", "--states", "0,2")
    assert done.returncode == 2 and "states" in done.stderr
    assert not (tmp_path / "x").exists()


@pytest.mark.parametrize("situation, rotations", [((2, 0, 2, 3, 0), 4), ((2, 0, 3, 0, 3), 2), ((3, 2, 2, 2, 2), 1)])
def test_a_class_is_one_line_for_all_its_rotations(situation, rotations):
    c, t, r, b, l = situation
    turned = {(c, t, r, b, l), (c, r, b, l, t), (c, b, l, t, r), (c, l, t, r, b)}
    assert len(turned) == rotations
    assert {genome.canonical(s) for s in turned} == {genome.canonical(situation)}
    assert len(genome.classes_over([0, 2, 3])) == 3 * 24


def test_the_fitness_wants_whole_rings_that_multiply_without_a_fill():
    def sample(rings, ring_cells, s23, filled=None):
        counts = [40000 - (filled if filled is not None else s23), 0, s23, 0, 0, 0, 0, 0, 0]
        if filled is not None:
            counts[4] = filled - s23
        return evaluate.Sample(0, tuple(counts), rings, ring_cells)

    start = sample(1, 12, 12)
    many = evaluate.fitness([start] + [sample(30, 360, 360)] * 10)
    few = evaluate.fitness([start] + [sample(3, 36, 36)] * 10)
    messy = evaluate.fitness([start] + [sample(30, 360, 3600)] * 10)
    blocks = evaluate.fitness([start] + [sample(30, 120, 120)] * 10)
    full = evaluate.fitness([start] + [sample(30, 360, 360, filled=20000)] * 10)
    assert many > few > 0 and many > messy and many > blocks and full == 0
    assert evaluate.fitness([sample(2, 24, 24)] + [sample(30, 360, 360)] * 10) == 0


def test_the_module_and_the_batch_tool_give_the_same_samples():
    # The two evaluators are one function each over different front ends:
    # the samples of the rings example must not depend on which one runs.
    pytest.importorskip("kessarin")
    with open(os.path.join(SOURCE, "examples", "rings", "rules")) as f:
        rules = f.read()
    with open(os.path.join(SEARCH, "ring.img")) as f:
        run = evaluate.Run(f.read(), 200, 200, 240, 7)
    by_module = evaluate.run_with_module(rules, run)
    assert by_module == evaluate.run_with_batch(rules, run, os.environ["KESSARIN_BATCH"])
    assert [s.generation for s in by_module] == list(range(0, 239, 7)) + [240]
    assert max(s.rings for s in by_module) >= 4


def test_a_start_from_our_own_rules_keeps_their_lines_in_the_states_of_the_search():
    with open(os.path.join(SOURCE, "examples", "parity", "rules")) as f:
        start = genome.genome_from_rules(f.read(), [0, 2, 3], genome.parse_mapping("1:2"))
    lines = genome.parse_rule_lines(start.rule_text())
    assert len(lines) == 12  # every class of 0s and 1s, the 1s renamed 2
    assert lines[(2, 0, 0, 0, 2)] == 0 and lines[(0, 0, 0, 0, 2)] == 2
    with open(os.path.join(SOURCE, "examples", "fountains", "rules")) as f:
        assert genome.genome_from_rules(f.read(), [0, 2, 3], {}).defined() == 0  # no line over 0, 2, 3


def test_a_build_folder_without_the_built_module_leaves_the_batch_tool(tmp_path, monkeypatch):
    # A build folder that configured the module but has not built it holds
    # a folder named kessarin that imports as an empty namespace: the
    # search must not take it for the module.
    (tmp_path / "kessarin").mkdir()
    (tmp_path / "kessarin" / "_errors.py").write_text("")
    monkeypatch.setattr(evaluate, "BUILT_MODULE", str(tmp_path))
    monkeypatch.setattr(sys, "path", [p for p in sys.path if not os.path.isdir(os.path.join(p, "kessarin"))])
    monkeypatch.delitem(sys.modules, "kessarin", raising=False)
    monkeypatch.syspath_prepend(str(tmp_path))
    assert evaluate.find_evaluator("auto", "kessarin-batch") is not evaluate.run_with_module
    with pytest.raises(ImportError):
        evaluate.import_module()
