#!/usr/bin/env bash
# Settled debris against a busy field, on one thread, 1000 x 1000: the
# cost of a generation of each (user seconds of a run of 100 + N
# generations less one of 100, so that the start-up and the debris's
# transient of about 15 generations fall out), and debris / busy.
#   busy:   a complete rule table of random next states (one line for each
#           situation up to rotation, made here from a fixed seed) on a
#           soup of density 1: about 89 % of the cells change every
#           generation;
#   debris: the default rules on the soup --random 0.5 --seed 3, which
#           settles into scattered blinkers, under 1 % of the cells
#           changing.
# With BASE (the path of another kessarin-batch), that build is measured
# too, in turns with this one, so that the machine's other work falls on
# both alike.
# Usage: [BASE=/path/to/other/kessarin-batch] bench/bench-debris.sh [ROUNDS] [N]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
generations=${2:-2000}
batch=$PWD/${BUILD_DIR:-build}/kessarin-batch
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The random complete rule: every cell state and neighbourhood, once for
# each rotation class (the least of its four rotations), with a next state
# from a small linear congruential generator.
awk 'BEGIN {
  seed = 2026
  print "# random complete rule of bench-debris.sh"
  for (c = 0; c < 9; ++c) for (t = 0; t < 9; ++t) for (r = 0; r < 9; ++r) for (b = 0; b < 9; ++b) for (l = 0; l < 9; ++l) {
    n0 = t * 729 + r * 81 + b * 9 + l; n1 = r * 729 + b * 81 + l * 9 + t
    n2 = b * 729 + l * 81 + t * 9 + r; n3 = l * 729 + t * 81 + r * 9 + b
    if (n1 < n0 || n2 < n0 || n3 < n0) continue
    seed = (seed * 1103515245 + 12345) % 2147483648
    printf "%d%d%d%d%d%d\n", c, t, r, b, l, int(seed / 65536) % 9
  }
}' >"$scratch/random.rule"

busy=(-r "$scratch/random.rule" -s 1000x1000 --random 1 -t 1)
debris=(-r examples/rulekess -s 1000x1000 --random 0.5 --seed 3 -t 1)

# user BINARY N ARGS...: the user seconds of a run of N generations.
user() {
  local binary=$1 n=$2
  shift 2
  /usr/bin/time -f %U "$binary" -q "$@" -n "$n" 2>&1 >/dev/null | tail -n 1
}

# per_generation BINARY ARGS...: microseconds a generation, as above.
per_generation() {
  local binary=$1
  shift
  local short long
  short=$(user "$binary" 100 "$@")
  long=$(user "$binary" $((100 + generations)) "$@")
  awk -v a="$short" -v b="$long" -v n="$generations" 'BEGIN { printf "%.1f", (b - a) * 1e6 / n }'
}

builds=("$batch")
[ -n "${BASE:-}" ] && builds+=("$BASE")
echo "$(lscpu | sed -n 's/^Model name: *//p'), load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "build,round,busy_us,debris_us,debris_over_busy"
for round in $(seq "$rounds"); do
  for binary in "${builds[@]}"; do
    b=$(per_generation "$binary" "${busy[@]}")
    d=$(per_generation "$binary" "${debris[@]}")
    name=this
    [ "$binary" != "$batch" ] && name=base
    awk -v n="$name" -v r="$round" -v b="$b" -v d="$d" 'BEGIN { printf "%s,%d,%s,%s,%.2f\n", n, r, b, d, d / b }'
  done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
