// The one entry point of kessarin_bench; every bench/*.cpp adds its
// benchmarks beside this.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
