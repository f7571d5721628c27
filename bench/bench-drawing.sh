#!/usr/bin/env bash
# Drawing against not drawing, whole program: a random 1000 x 1000 image
# under the default rules on the memory driver, GENERATIONS generations
# (default 300) with drawing on at blocks of 1 and of 2 pixels, and with
# drawing off ("key v" first). Each run's start-up is taken away by a run
# of the same kind that ends at its first generation. The four kinds run
# one after the other in each of ROUNDS rounds (default 5), so that they
# share the machine's load; the figures are medians of processor time
# (user and system) a generation, and the ratio on / off. RULE and IMAGE
# name another rule file and 1000 x 1000 image (for a field that stays
# busy: a complete rule of random next states and its soup).
# Usage: bench/bench-drawing.sh [ROUNDS]   (after make test; BUILD_DIR, GENERATIONS, RULE, IMAGE)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench-lib.sh
rounds=${1:-5}
generations=${GENERATIONS:-300}
build=${BUILD_DIR:-build}
binary=$(realpath "$build/kessarin")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "${RULE:-examples/rulekess}" "$work/rules"

# The image: each row a window of one long random string of " 12345678",
# started at a different place in it.
awk -v side=1000 'BEGIN {
  srand(1000); digits = " 12345678"; random = ""
  for (i = 0; i < 2 * side; ++i) random = random substr(digits, int(rand() * 9) + 1, 1)
  for (y = 0; y < side; ++y) print substr(random, (y * 769) % side + 1, side)
}' > "$work/random.img"
if [[ -n "${IMAGE:-}" ]]; then cp "$IMAGE" "$work/random.img"; fi
printf 'right\nidle %d\nend\n' $((generations - 1)) > "$work/on.scr"
printf 'right\nend\n' > "$work/on0.scr"
printf 'key v\nright\nidle %d\nend\n' $((generations - 1)) > "$work/off.scr"
printf 'key v\nright\nend\n' > "$work/off0.scr"

# Processor time in microseconds of one run with the event script $1 at
# pixel size $2.
cpu_us() {
  local side=$((1000 * $2))
  (cd "$work" && GRX20DRV=memory GRX20EVENTS="$1" "$binary" -rule rules -image random.img -space 1000 1000 \
      -pixel "$2" -screen "$side" "$side" </dev/null >/dev/null 2>&1; times) | tail -1 |
    awk '{ split($1, u, "m"); split($2, s, "m"); printf "%d", (u[1] * 60 + u[2] + s[1] * 60 + s[2]) * 1e6 }'
}

declare -A runs
for ((round = 0; round < rounds; ++round)); do
  for pixel in 1 2; do
    for kind in on off; do
      full=$(cpu_us "$kind.scr" "$pixel")
      start=$(cpu_us "${kind}0.scr" "$pixel")
      runs[$kind$pixel]+="$(( (full - start) / (generations - 1) )) "
    done
  done
done
echo "processor: $(lscpu | sed -n 's/^Model name: *//p'), $(grep -q avx512bw /proc/cpuinfo && echo AVX-512 || echo no AVX-512)"
for pixel in 1 2; do
  on=$(printf '%s\n' ${runs[on$pixel]} | median)
  off=$(printf '%s\n' ${runs[off$pixel]} | median)
  awk -v p="$pixel" -v on="$on" -v off="$off" -v r="$rounds" \
    'BEGIN { printf "-pixel %d: a generation %.3f ms drawn, %.3f ms not drawn (medians of %d): %.2f x\n", p, on / 1000, off / 1000, r, on / off }'
done
