#!/usr/bin/env bash
# Makes the screenshots of the examples in docs/examples/ for the README's
# "Examples" section, and the plot and movie of docs/batch/ for its
# "Experiments without a window". It builds nothing: it runs build/kessarin
# (make build first) with the memory driver, which draws into memory and reads its
# mouse and key events from a script; "shot FILE" lines in the script write
# the screen as PNG. Run it from anywhere. KESSARIN_BINARY names another
# binary than build/kessarin; the plot and movie come from
# build/kessarin-batch (make batch first), or KESSARIN_BATCH.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
binary="${KESSARIN_BINARY:-$root/build/kessarin}"
shots="$root/docs/examples"
if [[ ! -x "$binary" ]]; then
    echo "$binary is missing: run \"make build\" first." >&2
    exit 1
fi
mkdir -p "$shots"
events="$(mktemp)"
trap 'rm -f "$events" "$events.csv"' EXIT

# shoot FOLDER EVENTS ARGS...: runs the binary in FOLDER (relative to the
# repository) with the events given as one string of lines.
shoot() {
    local folder="$1" lines="$2"
    shift 2
    printf '%b' "$lines" >"$events"
    (cd "$root/$folder" && GRX20DRV=memory GRX20EVENTS="$events" "$binary" "$@")
}

# A run resumed with the right button goes on one generation for each
# request of an event, so "idle N" lets it run N generations before the
# next right click pauses it.

# The default pair, found by its default names in examples/: generation 140,
# plain and with ring highlighting.
shoot examples "right\nidle 139\nright\nshot $shots/default.png\nkey x\nshot $shots/default-rings.png\nend\n" -time

# Parity: generation 64, the letter five times.
shoot . "right\nidle 63\nright\nshot $shots/parity.png\nend\n" \
    -time -rule examples/parity/rules -image examples/parity/pattern.img

# Fountains: generation 151, the seams between the two fountains formed.
shoot . "right\nidle 150\nright\nshot $shots/fountains.png\nend\n" \
    -time -rule examples/fountains/rules -image examples/fountains/pattern.img

# Rings: generation 600 with ring highlighting, 50 rings of 12 cells on
# the two diagonals.
shoot . "right\nidle 599\nright\nkey x\nshot $shots/rings.png\nend\n" \
    -time -rule examples/rings/rules -image examples/rings/pattern.img

# The rings example's ring groups over 2000 generations, from the batch
# tool's ring columns (KESSARIN_BATCH names another tool than
# build/kessarin-batch), drawn by the ring search's plot script.
batch="${KESSARIN_BATCH:-$root/build/kessarin-batch}"
"$batch" -q -r "$root/examples/rings/rules" -i "$root/examples/rings/pattern.img" -n 2000 --rings \
    --stats "$events.csv"
/usr/bin/python3 -B "$root/scripts/search/plot.py" --rings "$events.csv" "$shots/rings-counts.png" \
    "Rings example: ring groups over 2000 generations"
rm -f "$events.csv"

ls -l "$shots"/*.png

# The README's plot of the fountains and its movie of the default pair,
# made by its own commands.
batch="${KESSARIN_BATCH:-$root/build/kessarin-batch}"
plots="$root/docs/batch"
mkdir -p "$plots"
(cd "$root/examples" && "$batch" -q -r fountains/rules -i fountains/pattern.img -n 400 \
    --plot "$plots/fountains-plot.png")
(cd "$root/examples" && "$batch" -q -n 400 --every 2 --label --movie "$plots/default.gif")
# The rings example's movie: a frame every six generations, the phase in
# which its flying rings are whole.
(cd "$root/examples" && "$batch" -q -r rings/rules -i rings/pattern.img -n 900 --every 6 --label --fps 12 \
    --movie "$shots/rings.gif")
# Its census over the run, at the same phase: rings of twelve cells
# multiplying.
census=$(mktemp -d)
(cd "$root/examples" && "$batch" -q -r rings/rules -i rings/pattern.img -n 2400 --every 6 --rings \
    --census "$census/census.csv" --plot "$shots/rings-census.png")
rm -rf "$census"
ls -l "$plots"
