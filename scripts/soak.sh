#!/usr/bin/env bash
# The soak: the default example (examples/rulekess, examples/13-2.img) on
# the memory driver for GENERATIONS generations (default 10^7) with ring
# highlighting and drawing on, sampling the resident memory (VmRSS in
# /proc/PID/status) every INTERVAL seconds (default 10). Prints each sample
# as "seconds kB", then the first, smallest and largest sample once start-up
# is over (samples of the first WARMUP seconds, default 5, are shown but not
# judged: the arrays and the screen are still being filled) and the exit
# status; fails when the process did not end with status 0 or its resident
# memory grew by more than SLACK kB (default 1024) from the first judged
# sample to the largest.
# Usage: scripts/soak.sh [GENERATIONS [INTERVAL]]   (after make build)
set -euo pipefail
cd "$(dirname "$0")/.."
generations=${1:-10000000}
interval=${2:-10}
slack=${SLACK:-1024}
warmup=${WARMUP:-5}
build=${BUILD_DIR:-build}
# A copy of the program, so that a rebuild during a long soak changes nothing.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
program=$work/kessarin
events=$work/soak.scr
cp "$build/kessarin" "$program"
# "key x" switches ring highlighting on (drawing is on from the start),
# "right" resumes, then each generation takes one request: the last of the
# idle ones belongs to generation GENERATIONS - 1, and the request of the
# last generation reaches "end".
printf 'key x\nright\nidle %d\nend\n' "$((generations - 1))" > "$events"

(cd examples && GRX20DRV=memory GRX20EVENTS="$events" exec "$program" </dev/null) &
pid=$!
start=$(date +%s)
samples=()
while kill -0 "$pid" 2>/dev/null; do
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
  if [[ -n "$rss" ]]; then
    now=$(($(date +%s) - start))
    echo "$now $rss"
    ((now < warmup)) || samples+=("$rss")
  fi
  sleep "$interval"
done
status=0
wait "$pid" || status=$?
elapsed=$(($(date +%s) - start))
echo "generations: $generations in $elapsed s, exit status $status"
if ((${#samples[@]} == 0)); then
  echo "no sample of the resident memory after start-up was taken (a longer run, or a smaller WARMUP)" >&2
  exit 1
fi
first=${samples[0]}
lowest=$(printf '%s\n' "${samples[@]}" | sort -n | head -1)
highest=$(printf '%s\n' "${samples[@]}" | sort -n | tail -1)
echo "VmRSS kB: first $first, lowest $lowest, highest $highest, samples ${#samples[@]}"
((status == 0)) || exit 1
((highest - first <= slack)) || { echo "resident memory grew by $((highest - first)) kB" >&2; exit 1; }
