// CSV rows with plain decimal numbers and no spaces.
#include "batch/stats_table.h"

void write_stats_header(FILE* stream, int rings, int cycles) {
    std::fputs("generation,changed", stream);
    for (int s = 0; s < NUM_STATES; ++s) std::fprintf(stream, ",state%d", s);
    if (rings) std::fputs(",rings,ring_cells", stream);
    std::fputs(cycles ? ",cycle_start,cycle_period\n" : "\n", stream);
}

void write_stats_row(FILE* stream, const sample_counts* counts, int rings, int cycles) {
    std::fprintf(stream, "%lld,%lld", static_cast<long long>(counts->generation),
                 static_cast<long long>(counts->changed));
    for (int s = 0; s < NUM_STATES; ++s) std::fprintf(stream, ",%lld", static_cast<long long>(counts->states[s]));
    if (rings) {
        std::fprintf(stream, ",%lld,%lld", static_cast<long long>(counts->rings),
                     static_cast<long long>(counts->ring_cells));
    }
    if (cycles && counts->cycle_period > 0) {
        std::fprintf(stream, ",%lld,%lld", static_cast<long long>(counts->cycle_start),
                     static_cast<long long>(counts->cycle_period));
    } else if (cycles) {
        std::fputs(",,", stream);
    }
    std::fputc('\n', stream);
}
