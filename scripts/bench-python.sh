#!/usr/bin/env bash
# The Python module's step against the batch tool's, side by side in one
# run: Space.step(GENERATIONS) on a random SIDE x SIDE soup (density 0.5,
# seed 1, rulekess; default 1000 x 1000 and 1000 generations), timed in
# Python around the call alone, against kessarin-batch on the same soup,
# whose step alone is its run of GENERATIONS less its run of 0 (start-up,
# fill and the last row's counts left out). Both on the same THREADS
# (default 1 and 4), ROUNDS times (default 5) in turns, so that a load
# from elsewhere falls on both alike; prints the medians and the minima
# (the least disturbed runs on a loaded machine) and their ratios.
# Usage: scripts/bench-python.sh [ROUNDS] [SIDE] [GENERATIONS] [THREADS...]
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
import statistics, subprocess, sys, time
import kessarin

batch, rounds, side, generations = sys.argv[1], *map(int, sys.argv[2:5])
threads = [int(t) for t in sys.argv[5:]]
rule = "examples/rulekess"

def batch_seconds(n, t):
    start = time.perf_counter()
    subprocess.run([batch, "-q", "-r", rule, "--random", "0.5", "--seed", "1", "--space", f"{side}x{side}",
                    "-n", str(n), "-t", str(t)], check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start

def module_seconds(t):
    space = kessarin.Space(side, side, rule)
    space.random_fill(0.5, seed=1)
    start = time.perf_counter()
    space.step(generations, threads=t)
    return time.perf_counter() - start

print("threads,batch_median_s,module_median_s,median_ratio,batch_min_s,module_min_s,min_ratio")
for t in threads:
    batch_runs, module_runs = [], []
    for _ in range(rounds):
        batch_runs.append(batch_seconds(generations, t) - batch_seconds(0, t))
        module_runs.append(module_seconds(t))
    b, m = statistics.median(batch_runs), statistics.median(module_runs)
    bl, ml = min(batch_runs), min(module_runs)
    print(f"{t},{b:.3f},{m:.3f},{m / b:.3f},{bl:.3f},{ml:.3f},{ml / bl:.3f}")
PYTHON
