#!/usr/bin/env bash
# Generations per second with drawing off: the window driver under Xvfb
# against the memory driver, on the default example. The window run is
# resumed with a real right click, runs SECONDS (default 5), and is stopped
# with a real "s", whose prompt tells the time it reached; the memory run
# computes a fixed number of generations and is timed as a whole.
# Usage: scripts/bench-window.sh [SECONDS]   (after make build; needs xvfb, xdotool)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
build=$(cd "${BUILD_DIR:-build}" && pwd)
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

# The memory driver: 20000 generations with drawing off.
printf 'key v\nright\nidle 19999\nend\n' > "$work/events"
start=$(date +%s%N)
(cd examples && GRX20DRV=memory GRX20EVENTS="$work/events" "$build/kessarin" </dev/null)
end=$(date +%s%N)
memory_rate=$(awk -v n=20000 -v ns=$((end - start)) 'BEGIN { printf "%.0f", n / (ns / 1e9) }')

# The window driver in a real X server.
exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 800x600x24 >/dev/null 2>&1 &
read -r -t 10 display <&3
export DISPLAY=":$display"
mkfifo "$work/input"
(cd examples && GRX20DRV=sdl "$build/kessarin" <"$work/input" 2>"$work/error") &
exec 4>"$work/input"  # keeps the program's standard input open until the answer
window=$(timeout 20 xdotool search --sync --name '^kessarin$' | head -1)
xdotool windowfocus --sync "$window"
xdotool key v
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 50)) $((Y + 50))
sleep 0.5
start=$(date +%s%N)
xdotool click 3
sleep "$seconds"
xdotool key s
end=$(date +%s%N)
for _ in $(seq 100); do grep -q 'time=' "$work/error" && break; sleep 0.05; done
printf '\nk' >&4
generations=$(sed -n 's/.*time=\([0-9]*\).*/\1/p' "$work/error" | head -1)
window_rate=$(awk -v n="$generations" -v ns=$((end - start)) 'BEGIN { printf "%.0f", n / (ns / 1e9) }')

echo "memory driver: $memory_rate generations a second (20000 generations, drawing off)"
echo "window driver: $window_rate generations a second ($generations in ${seconds} s, drawing off, Xvfb)"
awk -v w="$window_rate" -v m="$memory_rate" 'BEGIN { printf "ratio window / memory: %.3f\n", w / m }'
