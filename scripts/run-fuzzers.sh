#!/usr/bin/env bash
# Builds the fuzz targets (rule file, image file, command line, RLE file,
# event script, the batch tool's command line) with clang-14 into
# build-fuzz/ and runs them all at once, each for the given number of
# seconds (default 60), on its seed corpus from tests/fuzz/corpus/.
# The inputs the fuzzers find are kept in build-fuzz/corpus/<target>/ and
# reused by the next run; the seeds in the tree are never changed.
# Fails when any target finds a crash, a hang, a leak or a broken invariant;
# the input that shows it is left as build-fuzz/artifacts/<target>-*.
#
#   scripts/run-fuzzers.sh          60 s each
#   scripts/run-fuzzers.sh 600      ten minutes each
set -euo pipefail

seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKESSARIN_FUZZ=ON -DKESSARIN_BENCH=OFF -DBUILD_TESTING=OFF -DKESSARIN_WERROR=ON >/dev/null
# The targets as tests/fuzz/CMakeLists.txt lists them.
mapfile -t targets < "$build/fuzz-targets.txt"
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target "${targets[@]}"

# Options each target needs beyond the common ones: image files need room
# for lines longer than a measuring piece (4999 characters), RLE files for
# lines before the pattern longer than the longest one taken (65536 bytes),
# the command line a dictionary of its option words.
declare -A extra=(
    [fuzz_rule_file]="-max_len=4096"
    [fuzz_image_file]="-max_len=24000"
    [fuzz_command_line]="-max_len=512 -dict=$root/tests/fuzz/command_line.dict"
    [fuzz_rle_file]="-max_len=70000 -dict=$root/tests/fuzz/rle_file.dict"
)
# Event scripts: room for a line past the longest (4095 characters), and
# the script's words.
extra[fuzz_event_file]="-max_len=8192 -dict=$root/tests/fuzz/event_file.dict"
# The batch tool's command line: one word a line, and its option words.
extra[fuzz_batch_command_line]="-max_len=512 -dict=$root/tests/fuzz/batch_command_line.dict"

# The targets write each input into a folder under TMPDIR: one of this
# run's own, removed when the run ends.
inputs=$(mktemp -d)
trap 'rm -rf "$inputs"' EXIT
export TMPDIR=$inputs

mkdir -p "$build/artifacts" "$build/logs"
pids=()
for target in "${targets[@]}"; do
    mkdir -p "$build/corpus/$target"
    # -close_fd_mask=3: the program's messages and usage text would drown
    # the fuzzer's own report, which still goes to the log.
    # shellcheck disable=SC2086
    "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
        ${extra[$target]} "$build/corpus/$target" "$root/tests/fuzz/corpus/$target" \
        >"$build/logs/$target.log" 2>&1 &
    pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    log=$build/logs/$target.log
    if wait "${pids[$i]}"; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
        coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
        features=$(grep -o 'ft: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
        corpus=$(find "$build/corpus/$target" -type f | wc -l)
        echo "$target: ${runs:-?} executions, coverage ${coverage:-?} edges, ${features:-?} features, corpus $corpus, nothing found"
    else
        echo "$target: FAILED, see $log and $build/artifacts/" >&2
        tail -n 40 "$log" >&2
        failed=1
    fi
done
exit "$failed"
