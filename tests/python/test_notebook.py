"""The example notebook examples/explore.ipynb runs top to bottom through
nbclient, draws its three plots with matplotlib's Agg renderer (the inline
backend, which puts Agg's PNG pictures into the cells' outputs: no
window), and leaves nothing behind: neither in examples/ nor in the home
folder's Jupyter, IPython and matplotlib folders (all pointed into the
test's own)."""

import nbclient
import nbformat

from conftest import EXAMPLES


def folder_listing(folder):
    return sorted(str(path.relative_to(folder)) for path in folder.rglob("*"))


def test_the_example_notebook_runs_and_draws_its_plots(tmp_path, monkeypatch):
    for variable, folder in (("IPYTHONDIR", "ipython"), ("JUPYTER_RUNTIME_DIR", "runtime"),
                             ("JUPYTER_DATA_DIR", "data"), ("MPLCONFIGDIR", "matplotlib")):
        monkeypatch.setenv(variable, str(tmp_path / folder))
    monkeypatch.setenv("MPLBACKEND", "module://matplotlib_inline.backend_inline")
    before = folder_listing(EXAMPLES)
    notebook = nbformat.read(EXAMPLES / "explore.ipynb", as_version=4)
    client = nbclient.NotebookClient(notebook, timeout=300, kernel_name="python3",
                                     resources={"metadata": {"path": str(EXAMPLES)}})
    client.execute()
    outputs = [output for cell in notebook.cells if cell.cell_type == "code" for output in cell.outputs]
    assert not [output for output in outputs if output.output_type == "error"]
    pictures = [output for output in outputs if "image/png" in output.get("data", {})]
    assert len(pictures) == 3
    assert folder_listing(EXAMPLES) == before
