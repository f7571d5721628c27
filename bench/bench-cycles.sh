#!/usr/bin/env bash
# Runs that fall into a cycle, with --find-cycles: the clocks example
# (examples/clocks) for 10^9 generations with a save every 10^8, and a
# random 1000 x 1000 soup of the default rules (--random 0.5 --seed 3) for
# 10^8 generations with a save at the end; each timed whole, and each save
# compared byte for byte with the generation it repeats, saved by a run
# that computes every generation up to it. With BASE (the path of another
# kessarin-batch, one without --find-cycles), that one's cost of the soup's
# generations is measured over 20 000 of them and scaled to 10^8.
# Usage: [BASE=/path/to/other/kessarin-batch] bench/bench-cycles.sh
set -euo pipefail
cd "$(dirname "$0")/.."
batch=$PWD/${BUILD_DIR:-build}/kessarin-batch
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Runs kessarin-batch with its arguments and prints the seconds it took.
timed() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }'
}

# check NAME SAVE GENERATION ARGS...: SAVE equals generation GENERATION of
# a run of ARGS that computes every generation.
check() {
  local name=$1 save=$2 generation=$3
  shift 3
  "$batch" -q "$@" -n "$generation" --every "$generation" --save "$scratch/model%d.img" >/dev/null
  if cmp -s "$save" "$scratch/model$generation.img"; then
    echo "  $name: equal to generation $generation"
  else
    echo "  $name: DIFFERS from generation $generation"
    exit 1
  fi
}

clocks=(-r examples/clocks/rules -i examples/clocks/pattern.img -s 30x30)
seconds=$(timed "$batch" -q "${clocks[@]}" -n 1000000000 --every 100000000 --find-cycles --save "$scratch/c%d.img")
echo "clocks, 10^9 generations, a save every 10^8: $seconds s"
for t in 100000000 500000000 1000000000; do
  check "save of $t" "$scratch/c$t.img" $((3 + (t - 3) % 6)) "${clocks[@]}"
done

soup=(-r examples/rulekess -s 1000x1000 --random 0.5 --seed 3)
seconds=$(timed "$batch" -q "${soup[@]}" -n 100000000 --every 100000000 --find-cycles --stats "$scratch/soup.csv" \
  --save "$scratch/s%d.img")
cycle=$(tail -n 1 "$scratch/soup.csv" | awk -F, '{ print $(NF - 1), $NF }')
read -r start period <<<"$cycle"
echo "soup 1000 x 1000, 10^8 generations, a save at the end: $seconds s (cycle from $start, period $period)"
check "save of 10^8" "$scratch/s100000000.img" $((start + (100000000 - start) % period)) "${soup[@]}"

if [ -n "${BASE:-}" ]; then
  seconds=$(timed "$BASE" -q "${soup[@]}" -n 20000)
  awk -v s="$seconds" 'BEGIN { printf "other build, soup, 20 000 generations: %.3f s, so 10^8 in about %.1f hours\n", s, s * 5000 / 3600 }'
fi
