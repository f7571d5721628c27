#!/usr/bin/env bash
# Stepping through the C interface against stepping the engine directly
# (bench/bench_c_interface.cpp): both benchmarks interleaved at random and
# repeated ROUNDS times (default 10) in one run, then the ratio of their
# median times a generation for each space and thread count; then the two
# stepped in turns in one loop (BM_step_pair_ratio), whose ratio is the
# median of the pairs' and suffers least from a busy machine. The
# processor and the machine's load go beside them.
# Usage: bench/bench-c-interface.sh [ROUNDS]   (after make test or make bench)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-10}
build=${BUILD_DIR:-build}
echo "processor: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) usable cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/kessarin_bench" --benchmark_filter='BM_step_(engine_directly|c_interface)/' \
    --benchmark_enable_random_interleaving=true --benchmark_repetitions="$rounds" \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, '$1 ~ /_median"?$/ {
        name = $1; gsub(/"/, "", name); split(name, part, "/")
        key = part[2] "/" part[3]; time[part[1], key] = $3; keys[key] = 1 }
      END { printf "%-14s %14s %14s %8s\n", "side/threads", "engine us", "C interface us", "ratio"
            for (key in keys) printf "%-14s %14.1f %14.1f %8.3f\n", key, time["BM_step_engine_directly", key],
                time["BM_step_c_interface", key], time["BM_step_c_interface", key] / time["BM_step_engine_directly", key] }'
echo "in turns, median of the pairs' ratios:"
"$build/bench/kessarin_bench" --benchmark_filter='BM_step_pair_ratio/' --benchmark_min_time=3 2>/dev/null |
    sed -n 's|^BM_step_pair_ratio/\([0-9]*/[0-9]*\)/real_time .*ratio=\([0-9.]*\).*|\1 \2|p' |
    awk '{ printf "%-14s %8.3f\n", $1, $2 }'
echo "load afterwards $(cut -d' ' -f1-3 /proc/loadavg)"
