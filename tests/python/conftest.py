"""What the tests of the Python module share: the batch tool and the
examples they compare against, runs of the batch tool, and the CSV files
it writes. CTest runs these tests with PYTHONPATH at build/python and the
variables below set (tests/CMakeLists.txt)."""

import csv
import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

SOURCE_DIR = Path(os.environ.get("KESSARIN_SOURCE_DIR", Path(__file__).resolve().parents[2]))
EXAMPLES = SOURCE_DIR / "examples"
BATCH = os.environ.get("KESSARIN_BATCH", "")


def pytest_sessionfinish(session):
    """The tests leave nothing behind: the folder of every tmp_path goes
    at the end of the session (CTest names one for each file, --basetemp)."""
    factory = getattr(session.config, "_tmp_path_factory", None)
    if factory is not None and session.config.option.basetemp:
        shutil.rmtree(factory.getbasetemp(), ignore_errors=True)


@pytest.fixture(scope="session")
def batch():
    """The built kessarin-batch."""
    if not BATCH or not os.access(BATCH, os.X_OK):
        pytest.fail("KESSARIN_BATCH does not name the built kessarin-batch")
    return BATCH


def run_batch(arguments, cwd=EXAMPLES):
    """Runs kessarin-batch quietly with arguments in cwd; its standard
    output, after checking that it ended with status 0."""
    result = subprocess.run([BATCH, "-q", *map(str, arguments)], cwd=cwd, capture_output=True, text=True,
                            stdin=subprocess.DEVNULL, timeout=120)
    assert result.returncode == 0, result.stderr
    return result.stdout


def read_csv(path):
    """The rows of a CSV file with a header, as dicts of whole numbers."""
    with open(path, newline="") as file:
        return [{key: int(value) for key, value in row.items()} for row in csv.DictReader(file)]


def run_python(code, *arguments, timeout=60, **kwargs):
    """Runs code with arguments in a child of this interpreter, with this
    process's environment, and returns the finished process."""
    return subprocess.run([sys.executable, "-c", code, *arguments], capture_output=True, text=True,
                          stdin=subprocess.DEVNULL, timeout=timeout, **kwargs)
