// CSV rows with plain decimal numbers and no spaces, from the one table of
// the columns.
#include "batch/stats_table.h"

namespace {

// One column, or one for each state (a name of "state" stands for state0
// to state8), and the count it shows.
struct stats_column {
    const char* name;
    int per_state;    // 1: a column for each state, value read with the state
    int with_rings;   // 1: only with --rings
    int with_cycles;  // 1: only with --find-cycles or --until-cycle, empty until a cycle is found
    int64_t (*value)(const sample_counts* counts, int state);
};

const stats_column STATS_COLUMNS[] = {
    {"generation", 0, 0, 0, [](const sample_counts* c, int) { return c->generation; }},
    {"changed", 0, 0, 0, [](const sample_counts* c, int) { return c->changed; }},
    {"state", 1, 0, 0, [](const sample_counts* c, int state) { return c->states[state]; }},
    {"rings", 0, 1, 0, [](const sample_counts* c, int) { return c->rings; }},
    {"ring_cells", 0, 1, 0, [](const sample_counts* c, int) { return c->ring_cells; }},
    {"cycle_start", 0, 0, 1, [](const sample_counts* c, int) { return c->cycle_start; }},
    {"cycle_period", 0, 0, 1, [](const sample_counts* c, int) { return c->cycle_period; }},
};

// The columns that a table with or without rings and cycles holds, in
// order: each column's name (of each state for a per-state one) and value
// to visit.
template <typename Visit>
void visit_columns(int rings, int cycles, Visit visit) {
    for (const stats_column& column : STATS_COLUMNS) {
        if ((column.with_rings && !rings) || (column.with_cycles && !cycles)) continue;
        if (!column.per_state) {
            visit(column, -1);
            continue;
        }
        for (int state = 0; state < NUM_STATES; ++state) visit(column, state);
    }
}

// A column's name, numbered for a per-state one.
std::string name_column(const stats_column& column, int state) {
    return state < 0 ? column.name : column.name + std::to_string(state);
}

}  // namespace

void write_stats_header(FILE* stream, int rings, int cycles) {
    std::string header;
    visit_columns(rings, cycles, [&](const stats_column& column, int state) {
        header += (header.empty() ? "" : ",") + name_column(column, state);
    });
    std::fputs((header + "\n").c_str(), stream);
}

void write_stats_row(FILE* stream, const sample_counts* counts, int rings, int cycles) {
    int first = 1;
    visit_columns(rings, cycles, [&](const stats_column& column, int state) {
        if (column.with_cycles && counts->cycle_period == 0) {
            std::fputs(first ? "" : ",", stream);
        } else {
            std::fprintf(stream, first ? "%lld" : ",%lld", static_cast<long long>(column.value(counts, state)));
        }
        first = 0;
    });
    std::fputc('\n', stream);
}

std::string describe_stats_columns() {
    std::string plain, with_rings, with_cycles;
    for (const stats_column& column : STATS_COLUMNS) {
        std::string& line = column.with_rings ? with_rings : column.with_cycles ? with_cycles : plain;
        const std::string name = column.per_state ? name_column(column, 0) + "," + name_column(column, 1) + ",...," +
                                                        name_column(column, NUM_STATES - 1)
                                                  : column.name;
        line += (line.empty() && !column.with_rings && !column.with_cycles ? "" : ",") + name;
    }
    return "  " + plain + "   and with --rings  " + with_rings + "\n  and with --find-cycles or --until-cycle  " +
           with_cycles + "\n";
}
