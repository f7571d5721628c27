#!/usr/bin/env bash
# Generations per second with drawing off: the window driver under Xvfb
# against the memory driver, on the default example. The window run is
# resumed with a real right click, runs SECONDS (default 5), and is stopped
# with a real "s", whose prompt tells the time it reached; the memory run
# computes a fixed number of generations and is timed as a whole.
# Usage: bench/bench-window.sh [SECONDS]   (after make build; needs xvfb, xdotool)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
build=$(cd "${BUILD_DIR:-build}" && pwd)
work=$(mktemp -d)
window_program=
x_server=
trap '[ -z "$window_program" ] || kill "$window_program"; [ -z "$x_server" ] || kill "$x_server"; rm -rf "$work"' EXIT
source bench/bench-lib.sh

# The memory driver: 20000 generations with drawing off.
write_run_events 20000 "$work/events"
memory_us=$(time_example_run_us "$build/kessarin" "$work/events")
memory_rate=$(awk -v n=20000 -v us="$memory_us" 'BEGIN { printf "%.0f", n / (us / 1e6) }')

# The window driver in a real X server, drawing off ("v").
start_virtual_x 800x600
count_window_generations "$build/kessarin" "$seconds" v
generations=$window_generations
window_rate=$(awk -v n="$generations" -v ns="$window_nanoseconds" 'BEGIN { printf "%.0f", n / (ns / 1e9) }')

echo "memory driver: $memory_rate generations a second (20000 generations, drawing off)"
echo "window driver: $window_rate generations a second ($generations in ${seconds} s, drawing off, Xvfb)"
awk -v w="$window_rate" -v m="$memory_rate" 'BEGIN { printf "ratio window / memory: %.3f\n", w / m }'
