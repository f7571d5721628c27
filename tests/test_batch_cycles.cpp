// Runs that repeat themselves: with --find-cycles the batch tool writes
// byte for byte the files a run computing every generation writes, and
// the same statistics with the cycle columns added; --until-cycle ends
// at the first repeat; long runs jump to the generation they repeat,
// checked against a run that computed the generations of one cycle.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/batch_runs.h"

namespace {

// The clocks example in its own 30 x 30 space: transient 3, period 6.
std::vector<std::string> clocks() {
    return {"-r", example_file("clocks/rules"), "-i", example_file("clocks/pattern.img"), "-s", "30x30"};
}

// A soup of the default rules that settles at generation 14 into period 4.
std::vector<std::string> soup() {
    return {"-r", example_file("rulekess"), "--random", "0.5", "--seed", "3", "-s", "200x150"};
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Runs the tool in a fresh folder and returns the folder; a failed run
// fails the test.
struct run_folder {
    scratch_folder folder;
    program_result result;
};

void run_in(run_folder* run, const std::vector<std::string>& args) {
    run->result = run_batch_tool(joined(args, {"-q"}), run->folder.path);
    ASSERT_EQ(run->result.exit_status, 0) << run->result.error;
}

// A statistics line without its last two columns.
std::string without_cycle_columns(const std::string& line) {
    const size_t last = line.rfind(',');
    return line.substr(0, line.rfind(',', last - 1));
}

// The last two columns of a statistics line.
std::string cycle_columns(const std::string& line) {
    const size_t last = line.rfind(',');
    return line.substr(line.rfind(',', last - 1) + 1);
}

struct jump_case {
    const char* what;
    std::vector<std::string> args;
    std::string cycle;  // the cycle columns of the last row
};

TEST(BatchCycles, JumpsWriteWhatEveryGenerationComputedWrites) {
    const std::vector<std::string> files{"--stats", "s.csv", "--save", "g%d.img", "--png", "p%d.png", "--cell", "1"};
    const jump_case cases[] = {
        {"clocks, samples between the phases", joined(clocks(), {"-n", "200", "--every", "7"}), "3,6"},
        {"clocks, every sample one phase, from time 5, RLE",
         joined(clocks(), {"-n", "100", "--every", "12", "-b", "5", "--save", "r%d.rle"}), "8,6"},
        {"clocks, every generation", joined(clocks(), {"-n", "40"}), "3,6"},
        {"a soup with rings", joined(soup(), {"-n", "150", "--every", "9", "--rings"}), "14,4"},
        {"a soup on three threads, the last generation odd", joined(soup(), {"-n", "103", "--every", "10", "-t", "3"}),
         "14,4"},
    };
    for (const auto& c : cases) {
        run_folder plain, jumped;
        run_in(&plain, joined(c.args, files));
        run_in(&jumped, joined(c.args, joined(files, {"--find-cycles"})));
        ASSERT_EQ(plain.folder.list(), jumped.folder.list()) << c.what;
        for (const std::string& name : plain.folder.list()) {
            if (name == "s.csv") continue;
            EXPECT_EQ(read_file(plain.folder.file(name)), read_file(jumped.folder.file(name))) << c.what << ": " << name;
        }
        const std::vector<std::string> rows = split_lines(read_file(plain.folder.file("s.csv")));
        const std::vector<std::string> cycle_rows = split_lines(read_file(jumped.folder.file("s.csv")));
        ASSERT_EQ(rows.size(), cycle_rows.size()) << c.what;
        EXPECT_EQ(cycle_rows[0], rows[0] + ",cycle_start,cycle_period") << c.what;
        for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(without_cycle_columns(cycle_rows[i]), rows[i]) << c.what << " " << i;
        EXPECT_EQ(cycle_columns(cycle_rows[1]), ",") << c.what;
        EXPECT_EQ(cycle_columns(cycle_rows.back()), c.cycle) << c.what;
    }
}

TEST(BatchCycles, UntilCycleEndsAtTheFirstRepeat) {
    struct until_case {
        const char* what;
        std::vector<std::string> args;
        std::string last_row_end;  // the generation and cycle columns of the last row
        size_t rows;
        std::string generations;   // of the run that ends where this one ends
    };
    const until_case cases[] = {
        {"clocks, every generation", joined(clocks(), {"-n", "1000"}), "9 3,6", 11, "9"},
        {"clocks, samples far apart", joined(clocks(), {"-n", "1000", "--every", "100"}), "9 3,6", 3, "9"},
        {"clocks, too few generations", joined(clocks(), {"-n", "7"}), "7 ,", 9, "7"},
        {"a soup", joined(soup(), {"-n", "1000", "--every", "5", "-b", "2"}), "20 16,4", 6, "18"},
    };
    for (const auto& c : cases) {
        run_folder plain, until;
        run_in(&until, joined(c.args, {"--until-cycle", "--stats", "s.csv", "--save", "g%d.img"}));
        const std::vector<std::string> rows = split_lines(read_file(until.folder.file("s.csv")));
        ASSERT_EQ(rows.size(), c.rows) << c.what;
        const std::string last = rows.back();
        EXPECT_EQ(last.substr(0, last.find(',')) + " " + cycle_columns(last), c.last_row_end) << c.what;
        // The same rows and files as a run of the same generations.
        std::vector<std::string> ended = c.args;
        for (size_t i = 0; i + 1 < ended.size(); ++i) {
            if (ended[i] == "-n") ended[i + 1] = c.generations;
        }
        run_in(&plain, joined(ended, {"--stats", "s.csv", "--save", "g%d.img"}));
        const std::vector<std::string> plain_rows = split_lines(read_file(plain.folder.file("s.csv")));
        ASSERT_EQ(plain_rows.size(), rows.size()) << c.what;
        for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(without_cycle_columns(rows[i]), plain_rows[i]) << c.what;
        ASSERT_EQ(plain.folder.list(), until.folder.list()) << c.what;
        for (const std::string& name : plain.folder.list()) {
            if (name != "s.csv") {
                EXPECT_EQ(read_file(plain.folder.file(name)), read_file(until.folder.file(name))) << name;
            }
        }
    }
}

TEST(BatchCycles, LongRunsSaveTheGenerationTheyRepeat) {
    struct long_case {
        const char* what;
        std::vector<std::string> args;
        int64_t start, period, generations, every;
    };
    const long_case cases[] = {
        {"clocks, 10^9 generations", clocks(), 3, 6, 1000000000, 100000000},
        {"a soup, 10^8 generations", soup(), 14, 4, 100000000, 30000000},
    };
    for (const auto& c : cases) {
        run_folder model, jumped;
        // The model: every generation of the transient and one cycle.
        run_in(&model, joined(c.args, {"-n", std::to_string(c.start + c.period), "--save", "m%d.img"}));
        run_in(&jumped, joined(c.args, {"-n", std::to_string(c.generations), "--every", std::to_string(c.every),
                                        "--find-cycles", "--save", "g%d.img"}));
        for (int64_t t = 0; t <= c.generations; t += c.every) {
            const int64_t repeated = t < c.start ? t : c.start + (t - c.start) % c.period;
            EXPECT_EQ(read_file(jumped.folder.file("g" + std::to_string(t) + ".img")),
                      read_file(model.folder.file("m" + std::to_string(repeated) + ".img")))
                << c.what << ", generation " << t;
        }
    }
}

TEST(BatchCycles, TheLastRowAloneCarriesTheColumnsToo) {
    run_folder plain, jumped;
    run_in(&plain, joined(clocks(), {"-n", "123457"}));
    run_in(&jumped, joined(clocks(), {"-n", "123457", "--find-cycles"}));
    const std::vector<std::string> rows = split_lines(plain.result.output);
    const std::vector<std::string> cycle_rows = split_lines(jumped.result.output);
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(cycle_rows.size(), 2u);
    EXPECT_EQ(cycle_rows[1], rows[1] + ",3,6");
}

}  // namespace
