// CSV rows with plain decimal numbers and no spaces.
#include "batch/stats_table.h"

void write_stats_header(FILE* stream, int rings) {
    std::fputs("generation,changed", stream);
    for (int s = 0; s < NUM_STATES; ++s) std::fprintf(stream, ",state%d", s);
    std::fputs(rings ? ",rings,ring_cells\n" : "\n", stream);
}

void write_stats_row(FILE* stream, const sample_counts* counts, int rings) {
    std::fprintf(stream, "%lld,%lld", static_cast<long long>(counts->generation),
                 static_cast<long long>(counts->changed));
    for (int s = 0; s < NUM_STATES; ++s) std::fprintf(stream, ",%lld", static_cast<long long>(counts->states[s]));
    if (rings) {
        std::fprintf(stream, ",%lld,%lld", static_cast<long long>(counts->rings),
                     static_cast<long long>(counts->ring_cells));
    }
    std::fputc('\n', stream);
}
