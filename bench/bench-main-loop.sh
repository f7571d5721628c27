#!/usr/bin/env bash
# The main loop's overhead: the whole program on the memory driver with
# drawing off runs the default example for 20000 generations, against the
# benchmark's bare step for the same work. Runs both alternately ROUNDS times
# (default 5) and prints the medians and their ratio.
# Usage: bench/bench-main-loop.sh [ROUNDS]   (after make test, which builds the benchmarks)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench-lib.sh
rounds=${1:-5}
build=${BUILD_DIR:-build}
events=$(mktemp)
trap 'rm -f "$events"' EXIT
write_run_events 20000 "$events"

process_ms=() step_ms=()
for ((round = 0; round < rounds; ++round)); do
  process_ms+=("$(time_example_run_us "../$build/kessarin" "$events")")
  step_ms+=("$("$build/bench/kessarin_bench" --benchmark_filter=BM_DefaultExampleBareSteps \
      --benchmark_format=csv 2>/dev/null | awk -F, '/BM_DefaultExampleBareSteps/ { printf "%d", $3 * 1000 }')")
done
process=$(printf '%s\n' "${process_ms[@]}" | median)
step=$(printf '%s\n' "${step_ms[@]}" | median)
echo "whole process, 20000 generations, drawing off: $((process / 1000)).$(printf '%03d' $((process % 1000))) ms (median of $rounds)"
echo "bare step, same work:                          $((step / 1000)).$(printf '%03d' $((step % 1000))) ms (median of $rounds)"
awk -v p="$process" -v s="$step" 'BEGIN { printf "ratio: %.3f\n", p / s }'
