#!/usr/bin/env bash
# The time counter's cost: the whole program on the memory driver, drawing
# off, runs the default example for GENERATIONS generations (default 10^6)
# with -time and without, alternately ROUNDS times (default 5); prints the
# medians and their ratio. With BASE (another build's kessarin binary), the
# same pair for that build.
# Usage: [BASE=/path/to/other/kessarin] bench/bench-time-counter.sh [ROUNDS] [GENERATIONS]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench-lib.sh
rounds=${1:-5}
generations=${2:-1000000}
events=$(mktemp)
trap 'rm -f "$events"' EXIT
write_run_events "$generations" "$events"

# pair BINARY NAME: the medians with and without -time, and their ratio.
pair() {
  local with=() without=()
  for ((round = 0; round < rounds; ++round)); do
    with+=("$(time_example_run_us "$1" "$events" -time)")
    without+=("$(time_example_run_us "$1" "$events")")
  done
  local w o
  w=$(printf '%s\n' "${with[@]}" | median)
  o=$(printf '%s\n' "${without[@]}" | median)
  awk -v n="$2" -v w="$w" -v o="$o" -v g="$generations" \
    'BEGIN { printf "%s: %d generations, -time %.0f ms, without %.0f ms: %.3f x\n", n, g, w / 1000, o / 1000, w / o }'
}

pair "$PWD/${BUILD_DIR:-build}/kessarin" "this build"
[ -z "${BASE:-}" ] || pair "$BASE" "other build"
