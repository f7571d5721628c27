// Space.step: the generations computed in chunks with the GIL released,
// so that other Python threads run meanwhile, and with Python's signal
// handlers run between chunks, so that Ctrl-C ends a long step at a whole
// generation. A chunk is sized to take about a twentieth of a second:
// long enough that the calls between chunks cost nothing measurable, short
// enough that Ctrl-C is felt at once.
#include <algorithm>
#include <chrono>

#include "binding.h"

namespace {

constexpr double CHUNK_SECONDS = 0.05;
constexpr int64_t MAX_CHUNK = int64_t{1} << 40;

// The next chunk's length from the last one's and the time it took.
int64_t next_chunk(int64_t chunk, double seconds) {
    if (seconds < CHUNK_SECONDS / 2) return std::min(chunk * 2, MAX_CHUNK);
    if (seconds > CHUNK_SECONDS * 2 && chunk > 1) return chunk / 2;
    return chunk;
}

}  // namespace

void step_space(python_space& space, int64_t n, int32_t threads) {
    if (n <= 0) {  // the C interface's own check and message for n below 0
        check_status(space, kessarin_step(space.handle, n, threads));
        return;
    }
    int64_t chunk = 1;
    for (int64_t done = 0; done < n;) {
        const int64_t length = std::min(chunk, n - done);
        const auto start = std::chrono::steady_clock::now();
        kessarin_status status;
        {
            py::gil_scoped_release release;
            status = kessarin_step(space.handle, length, threads);
        }
        check_status(space, status);
        done += length;
        // Ctrl-C reaches a step only here, between whole generations.
        if (PyErr_CheckSignals() != 0) throw py::error_already_set();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        chunk = next_chunk(chunk, took.count());
    }
}
