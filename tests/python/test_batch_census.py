"""kessarin-batch --census: CSV in long form, generation,size,count, one
row for each size present in each sample, sorted by generation and size;
standard output with -, unless --stats has it; the plot's census panel."""

import csv
import io
import subprocess

import pytest

import kessarin
from conftest import BATCH, EXAMPLES, read_csv, run_batch

SOUP = ["--rule", "rulekess", "--random", "0.45", "--seed", "11", "--space", "120x90"]


def soup_thrown_at_the_default_pair(path):
    """Saves into path the default pair with a soup over its middle, whose
    rings the soup breaks over the first generations."""
    pair, soup = (kessarin.Space(200, 200, EXAMPLES / "rulekess") for _ in range(2))
    pair.place(EXAMPLES / "13-2.img")
    soup.random_fill(0.1, region=(60, 60), seed=2)
    thrown = soup.cells > 0
    pair.cells[thrown] = soup.cells[thrown]
    pair.save(path)


def test_the_rows_are_sorted_and_equal_the_modules_census(tmp_path, batch):
    soup_thrown_at_the_default_pair(tmp_path / "first.img")
    run_batch(["--image", tmp_path / "first.img", "--space", "200x200", "--generations", 60, "--every", 3,
               "--census", tmp_path / "census.csv"])
    text = (tmp_path / "census.csv").read_text()
    assert text.startswith("generation,size,count\n")
    rows = read_csv(tmp_path / "census.csv")
    keys = [(row["generation"], row["size"]) for row in rows]
    assert keys == sorted(set(keys))
    assert all(row["count"] > 0 and row["size"] > 0 for row in rows)
    space = kessarin.Space(200, 200, EXAMPLES / "rulekess")
    space.place(tmp_path / "first.img")
    censuses = []
    for generation in range(0, 61, 3):
        space.step(generation - space.generation)
        censuses.append(space.census())
        assert censuses[-1] == {row["size"]: row["count"] for row in rows if row["generation"] == generation}
    assert censuses[0] != censuses[-1]


def test_the_census_goes_to_standard_output_with_a_dash(tmp_path, batch):
    out = run_batch(["--space", "200x200", "--generations", 0, "--census", "-", "--stats", tmp_path / "s.csv"])
    # The default pair: five tracks, four small squares and a cross.
    rows = list(csv.reader(io.StringIO(out)))
    assert rows[0] == ["generation", "size", "count"]
    assert sum(int(count) for _, _, count in rows[1:]) == 5
    assert {row[0] for row in rows[1:]} == {"0"}


def test_census_and_stats_cannot_both_take_standard_output(batch):
    result = subprocess.run([BATCH, "-q", "--census", "-", "--stats", "-"], cwd=EXAMPLES, capture_output=True,
                            text=True, stdin=subprocess.DEVNULL)
    assert result.returncode == 2
    assert result.stderr.startswith("kessarin-batch: --census and --stats cannot both be standard output\n")


def test_a_census_that_cannot_be_written_leaves_no_file(tmp_path, batch):
    result = subprocess.run([BATCH, "-q", "-n", "3", "--census", tmp_path / "missing" / "c.csv"], cwd=EXAMPLES,
                            capture_output=True, text=True, stdin=subprocess.DEVNULL)
    assert result.returncode == 1
    assert "missing" in result.stderr
    assert list(tmp_path.iterdir()) == []


def png_size(data):
    """Width and height from a PNG file's header."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    return int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")


def test_the_plot_has_a_census_panel_below_the_counts(tmp_path, batch):
    soup_thrown_at_the_default_pair(tmp_path / "first.img")
    common = ["--image", tmp_path / "first.img", "--space", "200x200", "--generations", 40, "--rings"]
    run_batch([*common, "--census", tmp_path / "c.csv", "--plot", tmp_path / "with.png"])
    run_batch([*common, "--plot", tmp_path / "without.png"])
    (width, height), (width_without, height_without) = (png_size((tmp_path / name).read_bytes())
                                                        for name in ("with.png", "without.png"))
    assert width == width_without and height > height_without
