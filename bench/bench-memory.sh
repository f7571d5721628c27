#!/usr/bin/env bash
# Peak resident memory of a large run against its budget. The whole program
# runs on the memory driver with a space of 4096 x 4096 cells of 1 pixel on
# a screen of the same size, drawing on, first with ring highlighting on and
# then off, for GENERATIONS generations (default 200). The first generation
# is a random-ish image that fills the space, with closed rings of 2s in it.
#
# Budget: 10 bytes a cell (the arrays cells, two planes of one-byte states,
# and ring_marks, two planes of 4-byte marks and worklist, both wholly
# touched while ring highlighting is on) plus 64 MiB for everything else:
# code, libraries, screen, rule table.
# Peak memory is taken by GNU time (Debian package "time").
# Usage: bench/bench-memory.sh   (after make build; BUILD_DIR, GENERATIONS)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
generations=${GENERATIONS:-200}
side=4096
[ -x /usr/bin/time ] || { echo "GNU time is missing: apt-get install time" >&2; exit 1; }
[ -x "$build/kessarin" ] || { echo "$build/kessarin is missing: build it first" >&2; exit 1; }
binary=$(realpath "$build/kessarin")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The image: each row is a window of one long random string of states (most
# of them blank), started at a different place in it, and every 64th row
# band carries a row of 3 x 3 rings of 2s, one every 64 columns.
awk -v side="$side" 'BEGIN {
  srand(20240611)
  digits = "   0  1122334455678"
  random = ""
  for (i = 0; i < 2 * side; ++i) random = random substr(digits, int(rand() * length(digits)) + 1, 1)
  top = "222"; middle = "2 2"
  for (y = 0; y < side; ++y) {
    line = substr(random, (y * 769) % side + 1, side)
    band = y % 64
    if (band >= 10 && band <= 12) {
      ring = band == 11 ? middle : top
      out = ""
      for (x = 0; x < side; x += 64) out = out substr(line, x + 1, 20) ring substr(line, x + 24, 41)
      line = out
    }
    print line
  }
}' > "$work/space.img"

# Prints the peak resident memory, in KiB, of one run; $1 is 1 for ring
# highlighting on. "key x" switches it on while paused, "right" resumes;
# then each generation takes one request, the last one reaching "end".
measure() {
  local events="$work/events"
  { [ "$1" = 1 ] && echo "key x"; echo "right"; echo "idle $((generations - 1))"; echo "end"; } > "$events"
  (cd examples && GRX20DRV=memory GRX20EVENTS="$events" /usr/bin/time -f %M -o "$work/peak" \
      "$binary" -space $side $side -pixel 1 -screen $side $side -image "$work/space.img" </dev/null)
  cat "$work/peak"
}

budget_kib=$(( (10 * side * side + 64 * 1024 * 1024) / 1024 ))
report() {
  awk -v what="$1" -v peak="$2" -v budget="$budget_kib" 'BEGIN {
    printf "%-28s peak %7.1f MiB of a budget of %.1f MiB: ratio %.3f (%s)\n", what, peak / 1024, budget / 1024,
           peak / budget, peak <= budget ? "within" : "OVER"
  }'
}
echo "space $side x $side, pixel 1, screen $side x $side, drawing on, $generations generations"
peak_on=$(measure 1)
peak_off=$(measure 0)
report "ring highlighting on:" "$peak_on"
report "ring highlighting off:" "$peak_off"
