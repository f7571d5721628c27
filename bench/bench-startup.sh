#!/usr/bin/env bash
# Start-up and saving against the plain C peer (bench/peer/kessarin_peer.c),
# whole processes on the memory driver, medians of ROUNDS rounds (default
# 5) of wall-clock time, each kind run one after the other in every round:
#   start-up  kessarin with a random 4096 x 4096 image at blocks of 1 pixel,
#             from the start to its first event wait (the event script ends
#             the run there), against the peer reading the same files;
#   save      the same start-up with a save of the space ("key s") less the
#             start-up alone, against the peer's reading and writing less
#             its reading (the save also redraws the screen afterwards);
#   run       a 2000 x 2000 space with one random 30 x 30 region, 300
#             generations, drawing off, saved at the end, against the peer
#             doing the same; the two saved files must be equal.
# Usage: bench/bench-startup.sh [ROUNDS]   (after make test; BUILD_DIR, PEER: the
# peer of another build, to measure an older build against it)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench-lib.sh
rounds=${1:-5}
build=${BUILD_DIR:-build}
binary=$(realpath "$build/kessarin")
peer=$(realpath "${PEER:-$build/bench/kessarin_peer}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/rulekess "$work/rules"

# Random images: each row a window of one long random string of
# " 12345678", started at a different place in it.
make_image() {
  awk -v side="$1" -v seed="$2" 'BEGIN {
    srand(seed); digits = " 12345678"; random = ""
    for (i = 0; i < 2 * side; ++i) random = random substr(digits, int(rand() * 9) + 1, 1)
    for (y = 0; y < side; ++y) print substr(random, (y * 769) % side + 1, side)
  }'
}
make_image 4096 4096 > "$work/big.img"
make_image 30 30 > "$work/region.img"
echo end > "$work/start.scr"
printf 'key s\nend\n' > "$work/save.scr"
printf 'key v\nright\nidle 299\nkey s\nend\n' > "$work/run.scr"  # the save comes after generation 300

# Wall-clock microseconds of a command run in the work folder, its input
# from the file $1.
wall_us() {
  local input=$1
  shift
  local start end
  start=$(date +%s%N)
  (cd "$work" && "$@" <"$input" >/dev/null 2>&1)
  end=$(date +%s%N)
  echo $(( (end - start) / 1000 ))
}
printf 'saved.img\nk' > "$work/name.in"
printf 'run.img\nk' > "$work/run.in"
: > "$work/empty.in"
big=(-rule rules -image big.img -space 4096 4096 -pixel 1 -screen 4096 4096)
run=(-rule rules -image region.img -space 2000 2000 -pixel 1 -screen 2000 2000)

declare -a start peer_read save peer_write whole peer_whole
for ((round = 0; round < rounds; ++round)); do
  s=$(wall_us empty.in env GRX20DRV=memory GRX20EVENTS=start.scr "$binary" "${big[@]}")
  p=$(wall_us empty.in "$peer" rules big.img 4096 4096 0)
  v=$(wall_us name.in env GRX20DRV=memory GRX20EVENTS=save.scr "$binary" "${big[@]}")
  w=$(wall_us empty.in "$peer" rules big.img 4096 4096 0 peer_saved.img)
  r=$(wall_us run.in env GRX20DRV=memory GRX20EVENTS=run.scr "$binary" "${run[@]}")
  q=$(wall_us empty.in "$peer" rules region.img 2000 2000 300 peer_run.img)
  start+=("$s") peer_read+=("$p") save+=("$((v - s))") peer_write+=("$((w - p))")
  whole+=("$r") peer_whole+=("$q")
done
cmp -s "$work/saved.img" "$work/peer_saved.img" || echo "warning: the saved 4096 x 4096 files differ" >&2
cmp -s "$work/run.img" "$work/peer_run.img" || echo "warning: the files saved after 300 generations differ" >&2

echo "processor: $(lscpu | sed -n 's/^Model name: *//p'), $(grep -q avx512bw /proc/cpuinfo && echo AVX-512 || echo no AVX-512)"
report() {
  local a b
  a=$(printf '%s\n' $2 | median)
  b=$(printf '%s\n' $3 | median)
  awk -v what="$1" -v a="$a" -v b="$b" -v r="$rounds" 'BEGIN {
    printf "%-48s %8.1f ms, peer %8.1f ms (medians of %d): ", what, a / 1000, b / 1000, r
    if (a < b / 2) printf "%.1f x faster than the peer\n", b / a; else printf "%.2f x the peer\n", a / b }'
}
report "start-up to the first event wait, 4096 x 4096" "${start[*]}" "${peer_read[*]}"
report "save of 4096 x 4096 (and the redraw after it)" "${save[*]}" "${peer_write[*]}"
report "2000 x 2000, 30 x 30 busy, 300 generations, save" "${whole[*]}" "${peer_whole[*]}"
