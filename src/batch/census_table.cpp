// CSV rows with plain decimal numbers and no spaces, as the statistics.
#include "batch/census_table.h"

void write_census_header(FILE* stream) { std::fputs("generation,size,count\n", stream); }

void write_census_rows(FILE* stream, int64_t generation, const std::vector<ring_census_entry>& census) {
    for (const ring_census_entry& entry : census) {
        std::fprintf(stream, "%lld,%lld,%lld\n", static_cast<long long>(generation),
                     static_cast<long long>(entry.size), static_cast<long long>(entry.groups));
    }
}
