#!/usr/bin/env bash
# The Python module's step against the batch tool's, side by side in one
# run: Space.step(GENERATIONS) on a random SIDE x SIDE soup (density 0.5,
# seed 1, rulekess; default 1000 x 1000 and 1000 generations), timed in
# Python around the call alone, against kessarin-batch on the same soup,
# whose step alone is its run of GENERATIONS less its run of 0 (start-up,
# fill and the last row's counts left out). Both on the same THREADS
# (default 1 and 4), ROUNDS times (default 5) in turns, so that a load
# from elsewhere falls on both alike; prints the medians of the wall time
# and of the processor time (user and system, all threads: on a loaded
# machine less disturbed than the wall time) and their ratios.
# Usage: bench/bench-python.sh [ROUNDS] [SIDE] [GENERATIONS] [THREADS...]
#        (after make python and make batch, or make test)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
rounds=${1:-5}
side=${2:-1000}
generations=${3:-1000}
shift $(($# > 3 ? 3 : $#))
threads=("${@:-1 4}")
[ -x "$build/kessarin-batch" ] && [ -d "$build/python/kessarin" ] ||
    { echo "bench-python.sh: build $build/kessarin-batch and $build/python first (make test)" >&2; exit 1; }
echo "processor: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) usable cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
PYTHONPATH="$build/python" PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 - "$build/kessarin-batch" "$rounds" "$side" \
    "$generations" ${threads[@]} <<'PYTHON'
import os, resource, statistics, subprocess, sys, time
import kessarin

batch, rounds, side, generations = sys.argv[1], *map(int, sys.argv[2:5])
threads = [int(t) for t in sys.argv[5:]]
rule = "examples/rulekess"

def batch_seconds(n, t):
    """Wall and processor seconds of a batch run of n generations."""
    start = time.perf_counter()
    child = subprocess.Popen([batch, "-q", "-r", rule, "--random", "0.5", "--seed", "1", "--space", f"{side}x{side}",
                              "-n", str(n), "-t", str(t)], stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    assert status == 0
    return time.perf_counter() - start, usage.ru_utime + usage.ru_stime

def module_seconds(t):
    """Wall and processor seconds of Space.step alone."""
    space = kessarin.Space(side, side, rule)
    space.random_fill(0.5, seed=1)
    before = resource.getrusage(resource.RUSAGE_SELF)
    start = time.perf_counter()
    space.step(generations, threads=t)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_SELF)
    return wall, after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime

print("threads,batch_wall_s,module_wall_s,wall_ratio,batch_cpu_s,module_cpu_s,cpu_ratio (medians of", rounds, "rounds)")
for t in threads:
    batch_runs, module_runs = [], []
    for _ in range(rounds):
        (long_wall, long_cpu), (short_wall, short_cpu) = batch_seconds(generations, t), batch_seconds(0, t)
        batch_runs.append((long_wall - short_wall, long_cpu - short_cpu))
        module_runs.append(module_seconds(t))
    bw, bc = (statistics.median(run[i] for run in batch_runs) for i in (0, 1))
    mw, mc = (statistics.median(run[i] for run in module_runs) for i in (0, 1))
    print(f"{t},{bw:.3f},{mw:.3f},{mw / bw:.3f},{bc:.3f},{mc:.3f},{mc / bc:.3f}")
PYTHON
