#!/usr/bin/env bash
# The rate cap measured: the real program in a window on a virtual X
# server (Xvfb), on the default example, once for each rate asked of
# KESSARIN_RATE (default: 10 and 50). Each run is resumed with a real
# right click, runs SECONDS (default 5), and is stopped with a real "s",
# whose prompt tells the generation it reached; the script prints the
# generations counted over the seconds between the click and the key.
# "off" as a rate runs without the cap, as fast as the machine goes.
# Usage: scripts/measure-rate.sh [SECONDS [RATE...]]
#        (after make build; needs xvfb and xdotool)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
shift || true
rates=("$@")
[ ${#rates[@]} -gt 0 ] || rates=(10 50)
build=$(cd "${BUILD_DIR:-build}" && pwd)
work=$(mktemp -d)
server=
program=
cleanup() {
    [ -z "$program" ] || kill "$program" 2>/dev/null || true
    [ -z "$server" ] || kill "$server" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
read -r -t 10 display <&3
export DISPLAY=":$display"

echo "processor: $(lscpu | sed -n 's/^Model name: *//p' | head -1)"
for rate in "${rates[@]}"; do
    rm -f "$work/input" "$work/error"
    mkfifo "$work/input"
    if [ "$rate" = off ]; then setting=; else setting=$rate; fi
    (cd examples && exec env GRX20DRV=sdl KESSARIN_RATE="$setting" "$build/kessarin" -time \
        <"$work/input" 2>"$work/error") &
    program=$!
    exec 4>"$work/input"  # keeps the program's standard input open until the answer
    window=$(timeout 20 xdotool search --sync --name '^kessarin$' | head -1)
    xdotool windowfocus --sync "$window"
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
    exec 4>&-
    generations=$(sed -n 's/.*time=\([0-9]*\).*/\1/p' "$work/error" | head -1)
    kill "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
    program=
    awk -v rate="$rate" -v n="$generations" -v ns=$((end - start)) \
        'BEGIN { printf "KESSARIN_RATE=%-5s %7d generations in %.2f s: %.1f a second\n", rate, n, ns / 1e9, n / (ns / 1e9) }'
done
