#!/usr/bin/env bash
# The rate cap measured: the real program in a window on a virtual X
# server (Xvfb), on the default example, once for each rate asked of
# KESSARIN_RATE (default: 10 and 50). Each run is resumed with a real
# right click, runs SECONDS (default 5), and is stopped with a real "s",
# whose prompt tells the generation it reached; the script prints the
# generations counted over the seconds between the click and the key.
# "off" as a rate runs without the cap, as fast as the machine goes.
# Usage: bench/measure-rate.sh [SECONDS [RATE...]]
#        (after make build; needs xvfb and xdotool)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
shift || true
rates=("$@")
[ ${#rates[@]} -gt 0 ] || rates=(10 50)
build=$(cd "${BUILD_DIR:-build}" && pwd)
work=$(mktemp -d)
window_program=
x_server=
cleanup() {
    [ -z "$window_program" ] || kill "$window_program" 2>/dev/null || true
    [ -z "$x_server" ] || kill "$x_server" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
source bench/bench-lib.sh

start_virtual_x 1024x768
echo "processor: $(lscpu | sed -n 's/^Model name: *//p' | head -1)"
for rate in "${rates[@]}"; do
    if [ "$rate" = off ]; then setting=; else setting=$rate; fi
    KESSARIN_RATE="$setting" count_window_generations "$build/kessarin" "$seconds" "" -time
    awk -v rate="$rate" -v n="$window_generations" -v ns="$window_nanoseconds" \
        'BEGIN { printf "KESSARIN_RATE=%-5s %7d generations in %.2f s: %.1f a second\n", rate, n, ns / 1e9, n / (ns / 1e9) }'
done
