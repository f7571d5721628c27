#!/usr/bin/env bash
# Long runs: the whole program on the memory driver, drawing off, runs the
# default example (200 x 200) for GENERATIONS generations (default 10^6),
# this build against another build of the program (BASE, the path of its
# kessarin binary), alternately ROUNDS times (default 3); prints the
# medians and their ratio.
# Usage: BASE=/path/to/other/kessarin bench/bench-long-run.sh [ROUNDS] [GENERATIONS]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench-lib.sh
rounds=${1:-3}
generations=${2:-1000000}
build=${BUILD_DIR:-build}
base=${BASE:?set BASE to the kessarin binary to compare with}
events=$(mktemp)
trap 'rm -f "$events"' EXIT
write_run_events "$generations" "$events"

run_ms() { echo $(( $(time_example_run_us "$1" "$events") / 1000 )); }

ours=() theirs=()
for ((round = 0; round < rounds; ++round)); do
  ours+=("$(run_ms "$PWD/$build/kessarin")")
  theirs+=("$(run_ms "$base")")
done
o=$(printf '%s\n' "${ours[@]}" | median)
t=$(printf '%s\n' "${theirs[@]}" | median)
echo "this build:  $o ms for $generations generations (median of $rounds)"
echo "other build: $t ms"
awk -v o="$o" -v t="$t" 'BEGIN { printf "speed-up: %.2f\n", t / o }'
