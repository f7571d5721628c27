#!/usr/bin/env bash
# The interactive program's main loop on threads: the whole program on the
# memory driver, drawing off, a random SIDE x SIDE image (default 4096,
# states 0 to 8 from a fixed seed) with the default rule file, for 1, 2, 4,
# 8 and all usable threads (KESSARIN_THREADS). Each count runs SHORT and
# LONG generations (100 and 400), ROUNDS times (default 3); the difference
# of the medians over LONG - SHORT generations is the time a generation,
# start-up left out.
# Usage: bench/bench-threads.sh [ROUNDS] [SIDE]   (after make build)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench-lib.sh
rounds=${1:-3}
side=${2:-4096}
build=${BUILD_DIR:-build}
short=100 long=400
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk -v side="$side" 'BEGIN { srand(20261224); for (y = 0; y < side; ++y) { line = "";
  for (x = 0; x < side; ++x) line = line int(rand() * 9); print line } }' > "$work/random.img"
for n in "$short" "$long"; do write_run_events "$n" "$work/events$n"; done

run_ms() {
  local us
  us=$(KESSARIN_THREADS=$1 time_example_run_us "../$build/kessarin" "$work/events$2" \
      -space "$side" "$side" -screen "$side" "$side" -pixel 1 -image "$work/random.img")
  echo $((us / 1000))
}

all=$(nproc)
echo "threads,ms_a_generation,speed_up"
one=""
for threads in 1 2 4 8 "$all"; do
  shorts=() longs=()
  for ((round = 0; round < rounds; ++round)); do
    shorts+=("$(run_ms "$threads" "$short")")
    longs+=("$(run_ms "$threads" "$long")")
  done
  s=$(printf '%s\n' "${shorts[@]}" | median)
  l=$(printf '%s\n' "${longs[@]}" | median)
  per=$(awk -v s="$s" -v l="$l" -v n=$((long - short)) 'BEGIN { printf "%.2f", (l - s) / n }')
  [ -z "$one" ] && one=$per
  awk -v t="$threads" -v p="$per" -v o="$one" 'BEGIN { printf "%s,%s,%.2f\n", t, p, o / p }'
done
