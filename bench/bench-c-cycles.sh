#!/usr/bin/env bash
# 10^8 generations of a random 1000 x 1000 soup of the default rules
# (density 0.5, seed 3) in one kessarin_step with cycle skipping on, against
# the cost of computing them all (one generation with skipping off, times
# 10^8), through the C interface (bench/bench_c_cycles.cpp); the processor
# and the machine's load beside them.
# Usage: bench/bench-c-cycles.sh   (after make test or make bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
echo "processor: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) usable cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/kessarin_bench" --benchmark_filter='BM_c_interface_soup_' --benchmark_format=csv 2>/dev/null |
    awk -F, 'NR > 1 { name = $1; gsub(/"/, "", name); split(name, part, "/")
            ms = $5 == "ms" ? $3 : $3 / 1000
            if (part[1] ~ /skipping/) skip[part[2]] = ms; else every[part[2]] = ms }
        END { printf "%-8s %22s %28s %8s\n", "threads", "skipping on, 10^8: s", "every generation, 10^8: h", "ratio"
              for (t in skip) printf "%-8s %22.3f %28.1f %8.0f\n", t, skip[t] / 1000, every[t] * 1e8 / 3.6e6,
                  every[t] * 1e8 / skip[t] }'
echo "load afterwards $(cut -d' ' -f1-3 /proc/loadavg)"
