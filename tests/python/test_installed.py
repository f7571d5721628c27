"""The module as cmake --install puts it under a prefix: where Debian's
Python finds packages under that prefix, and importable from there with
the library found through the extension's run path alone (the tree moved
below DESTDIR, as a staging folder or an unpacked package would be)."""

import os
import subprocess
import sys

import pytest

from conftest import EXAMPLES

BUILD_DIR = os.environ.get("KESSARIN_BUILD_DIR", "")

# prefix: the folder below it where the package goes.
PREFIXES = {
    "/usr": "lib/python3/dist-packages",
    "/usr/local": "lib/python%d.%d/dist-packages" % sys.version_info[:2],
    "/home/someone/.local": "lib/python%d.%d/site-packages" % sys.version_info[:2],
}


@pytest.mark.parametrize("prefix", PREFIXES.keys())
def test_an_installed_module_imports_from_where_python_looks(prefix, tmp_path):
    if not BUILD_DIR:
        pytest.fail("KESSARIN_BUILD_DIR does not name the build folder")
    stage = tmp_path / "stage"
    subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", prefix, "--component", "python"],
                   env={**os.environ, "DESTDIR": str(stage)}, check=True, capture_output=True)
    subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", prefix, "--component", "library"],
                   env={**os.environ, "DESTDIR": str(stage)}, check=True, capture_output=True)
    site = stage / prefix.lstrip("/") / PREFIXES[prefix]
    assert (site / "kessarin" / "__init__.py").is_file()
    environment = {key: value for key, value in os.environ.items() if key not in ("PYTHONPATH", "LD_LIBRARY_PATH")}
    child = subprocess.run([sys.executable, "-c", "import kessarin; s = kessarin.Space(200, 200, 'rulekess'); "
                            "s.place('13-2.img'); print(kessarin.__file__, s.census())"],
                           env={**environment, "PYTHONPATH": str(site)}, cwd=EXAMPLES, capture_output=True, text=True)
    assert child.returncode == 0, child.stderr
    assert child.stdout.startswith(str(site / "kessarin" / "__init__.py"))
    assert child.stdout.rstrip().endswith("{32: 4, 240: 1}")
