"""The module against the batch tool on the same runs: the examples and
random soups on fixed seeds, sampled every K generations. At every
sample the module's counts, changed cells, rings and census equal the
batch tool's CSV rows, and its saves equal the batch tool's, byte for
byte."""

import collections
from pathlib import Path

import pytest

import kessarin
from conftest import EXAMPLES, read_csv, run_batch

# id: rule file, first generation, space, generations, every, threads of the module's step.
CASES = {
    "default pair": ("rulekess", {"images": ["13-2.img"]}, (200, 200), 300, 50, None),
    "parity": ("parity/rules", {"images": ["parity/pattern.img"]}, (64, 48), 70, 7, 1),
    "fountains": ("fountains/rules", {"images": ["fountains/pattern.img"]}, (120, 90), 200, 25, 3),
    "four images": ("parity/rules", {"images": ["parity/pattern.img"] * 4}, (80, 60), 40, 10, None),
    "soup": ("rulekess", {"random": 0.35, "seed": 7}, (160, 100), 150, 30, 2),
    "soup in a region": ("fountains/rules", {"random": 0.2, "region": (50, 30), "seed": 12345}, (97, 61), 120,
                         40, None),
}


def first_generation_options(first):
    """The batch tool's options for a first generation of CASES."""
    if "images" in first:
        return ["--image", ",".join(first["images"])]
    options = ["--random", first["random"], "--seed", first["seed"]]
    if "region" in first:
        options += ["--region", "%dx%d" % first["region"]]
    return options


def make_first_generation(space, first):
    """The same first generation in the module."""
    if "images" in first:
        space.place(*first["images"])
    else:
        space.random_fill(first["random"], region=first.get("region"), seed=first["seed"])


def census_by_generation(path):
    """The --census rows as {generation: {size: count}}."""
    census = collections.defaultdict(dict)
    for row in read_csv(path):
        census[row["generation"]][row["size"]] = row["count"]
    return census


@pytest.mark.parametrize("case", CASES.keys())
def test_every_sample_equals_the_batch_tools(case, tmp_path, monkeypatch, batch):
    rule, first, (width, height), generations, every, threads = CASES[case]
    out = tmp_path / "out"
    out.mkdir()
    run_batch(["--rule", rule, *first_generation_options(first), "--space", "%dx%d" % (width, height),
               "--generations", generations, "--every", every, "--rings", "--stats", tmp_path / "stats.csv",
               "--census", tmp_path / "census.csv", "--save", out / "g%06d.img"])
    rows = read_csv(tmp_path / "stats.csv")
    census = census_by_generation(tmp_path / "census.csv")
    assert len(rows) == generations // every + 1

    monkeypatch.chdir(EXAMPLES)  # the names the batch tool was given
    space = kessarin.Space(width, height, rule)
    make_first_generation(space, first)
    for number, row in enumerate(rows):
        if number > 0:
            space.step(every, threads=threads)
        assert space.generation == row["generation"]
        assert list(space.counts()) == [row["state%d" % s] for s in range(9)]
        assert space.changed == row["changed"]
        assert space.rings() == (row["rings"], row["ring_cells"])
        assert space.census() == census.get(row["generation"], {})
        saved = tmp_path / "module.img"
        space.save(saved)
        assert saved.read_bytes() == (out / ("g%06d.img" % row["generation"])).read_bytes()


def test_rle_saves_equal_the_batch_tools(tmp_path, monkeypatch, batch):
    run_batch(["--space", "200x200", "--generations", 40, "--every", 20, "--save", tmp_path / "g%03d.rle"])
    monkeypatch.chdir(EXAMPLES)
    space = kessarin.Space(200, 200, "rulekess")
    space.place("13-2.img")
    for generation in (0, 20, 40):
        space.step(generation - space.generation)
        expected = (tmp_path / ("g%03d.rle" % generation)).read_text()
        space.save(tmp_path / "module.rle")
        assert (tmp_path / "module.rle").read_text() == expected
        assert space.to_rle() == expected


def test_a_save_places_back_into_the_same_cells(tmp_path, monkeypatch):
    """An image file and an RLE file saved by the module, placed into a
    space of their size, give back the cells; read_rle reads the RLE."""
    monkeypatch.chdir(EXAMPLES)
    space = kessarin.Space(90, 70, "fountains/rules")
    space.random_fill(0.4, seed=99)
    space.step(17)
    for name in ("back.img", "back.rle"):
        space.save(tmp_path / name)
        other = kessarin.Space(90, 70, "fountains/rules")
        other.place(tmp_path / name)
        assert (other.cells == space.cells).all(), name
    cells, rule_name = kessarin.read_rle(tmp_path / "back.rle")
    assert (cells == space.cells).all()
    assert rule_name == "rules:T90,70"


def test_an_exported_rule_table_equals_the_batch_tools(tmp_path, monkeypatch, batch):
    run_batch(["--rule", "fountains/rules", "--export-rule", tmp_path / "fountains.rule"])
    (tmp_path / "module").mkdir()
    monkeypatch.chdir(EXAMPLES)  # the table names the rule file as it was given
    kessarin.export_rule("fountains/rules", tmp_path / "module" / "fountains.rule")
    assert (tmp_path / "module" / "fountains.rule").read_bytes() == (tmp_path / "fountains.rule").read_bytes()
