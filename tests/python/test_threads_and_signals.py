"""Space.step releases the GIL, so that another Python thread runs while
it computes, and Ctrl-C ends a long step at a whole generation."""

import signal
import subprocess
import sys
import textwrap
import threading

import kessarin
from conftest import EXAMPLES

RULE = EXAMPLES / "rulekess"


def soup(side=256, seed=3):
    space = kessarin.Space(side, side, RULE)
    space.random_fill(0.4, seed=seed)
    return space


def test_another_thread_runs_during_a_long_step():
    """While one thread steps, the main thread keeps stepping a space of
    its own: with the GIL held through the step it would get a turn only
    between the step's chunks, a few dozen times a second."""
    long_space, short_space = soup(), kessarin.Space(16, 16, RULE)
    started = threading.Event()

    def step_long():
        started.set()
        long_space.step(3000, threads=1)

    worker = threading.Thread(target=step_long)
    worker.start()
    started.wait()
    turns = 0
    while worker.is_alive():
        short_space.step(1)
        turns += 1
    worker.join()
    assert long_space.generation == 3000
    assert turns > 1000, "the main thread got %d turns during the step" % turns


def test_a_second_thread_waits_for_the_space_of_a_step():
    """Two threads on one space: the calls take turns, and every
    generation is computed once."""
    space = soup(128)
    workers = [threading.Thread(target=space.step, args=(200,)) for _ in range(3)]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()
    reference = soup(128)
    reference.step(600)
    assert space.generation == 600
    assert (space.cells == reference.cells).all()


CHILD = textwrap.dedent("""
    import sys, kessarin
    space = kessarin.Space(400, 400, sys.argv[1])
    space.random_fill(0.4, seed=5)
    print("stepping", flush=True)
    try:
        space.step(10**12, threads=2)
    except KeyboardInterrupt:
        reached = space.generation
        again = kessarin.Space(400, 400, sys.argv[1])
        again.random_fill(0.4, seed=5)
        again.step(reached, threads=1)
        print(reached, bool((again.cells == space.cells).all()), list(again.counts()) == list(space.counts()))
""")


def test_ctrl_c_stops_a_long_step_at_a_whole_generation():
    """SIGINT, as Ctrl-C sends it, to a child in a step of 10^12
    generations: KeyboardInterrupt, and the cells are those of the
    generation reached, computed again from the start."""
    child = subprocess.Popen([sys.executable, "-c", CHILD, str(RULE)], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True)
    try:
        assert child.stdout.readline() == "stepping\n"
        threading.Event().wait(0.5)
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=60)
    finally:
        child.kill()
    assert child.returncode == 0, err
    reached, same_cells, same_counts = out.split()
    assert int(reached) > 0
    assert same_cells == "True" and same_counts == "True"
