// The batch tool's command line, run on the real binary: good lines with
// what they write and bad ones with their exit status and message. Usage
// errors end with status 2, a message naming what was wrong and a pointer
// to --help; files that cannot be read end with status 1 and the
// interactive program's own messages; nothing ever waits for a key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/batch_runs.h"

namespace {

// Runs the built binary on tables of argument lists and checks exit status, standard output and
// standard error after each run. A folder with copies of the default rule and image serves as the
// working directory, so a case need only give the options it is about. Refused lines are matched
// on the start, the end and a telling part of the message, unreadable files on the whole of
// standard error, and accepted lines on the first column of the rows printed. The cases of a table
// share one folder, and for refused and accepted lines its listing is compared at the end, so a
// stray output file of any case shows up there.
const char* const HELP_POINTER = "Try 'kessarin-batch --help' for more information.\n";

// A folder holding the default rule and image files under their default
// names, so that the defaults are read.
struct default_folder : scratch_folder {
    // The base is constructed first, so file() already gives paths in the new folder here. A file
    // added to this set must also be added to the listings that two tests compare at their end.
    default_folder() {
        write_file(file("rulekess"), read_file(example_file("rulekess")));
        write_file(file("13-2.img"), read_file(example_file("13-2.img")));
    }
};

// The text is searched for anywhere in standard error, so it can be an option name, a quoted value
// or a phrase. A short option may be reported by its long name: a bare "-n" is expected to name
// "--generations".
struct usage_case {
    std::vector<std::string> args;
    const char* names;  // what the message must name
};

TEST(BatchCommandLine, UsageErrorsEndWithStatus2AndAMessageNamingThem) {
    // Several values sit just past a limit: 2147483648 is 2^31, 18446744073709551616 is 2^64.
    // Cases without -s are measured against the default space, so 201x10 is one column too wide
    // while 200x200 passes among the good lines. For the movie, 200 columns at 100 pixels a cell
    // make 20000, above 16384; for the PNG, 2000000 columns at 2000 pixels make 4000000000.
    const usage_case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"-x"}, "-x"},
        {{"stray"}, "stray"},
        {{"-n"}, "--generations"},
        {{"--rule"}, "--rule"},
        {{"-n", "-1"}, "\"-1\""},
        {{"-n", "1.5"}, "\"1.5\""},
        {{"-n", "12abc"}, "\"12abc\""},
        {{"--generations="}, "--generations"},
        {{"-n", "99999999999999999999"}, "\"99999999999999999999\""},
        {{"-b", "-1"}, "--begin"},
        {{"-b", "2147483648"}, "--begin"},
        {{"-t", "0"}, "--threads"},
        {{"--threads=-3"}, "--threads"},
        {{"--every", "0"}, "--every"},
        {{"--cell", "0"}, "--cell"},
        {{"-s", "0x10"}, "--space width"},
        {{"-s", "10x0"}, "--space height"},
        {{"-s", "10"}, "WIDTHxHEIGHT"},
        {{"-s", "10x"}, "--space height"},
        {{"-s", "x10"}, "--space width"},
        {{"-s", "10X10"}, "\"10X10\""},
        {{"-s", "40000x40000"}, "too large"},
        {{"-s", "2147483647x2147483647"}, "too large"},
        {{"--random", "1.5"}, "--random"},
        {{"--random", "-0.1"}, "--random"},
        {{"--random", "nan"}, "--random"},
        {{"--random", "0.5x"}, "--random"},
        {{"--random", "0.5", "-i", "a.img"}, "--image"},
        {{"--region", "10x10"}, "needs --random"},
        {{"--random", "0.5", "--region", "201x10"}, "--region: larger than the space"},
        {{"--random", "0.5", "-s", "50x50", "--region", "50x51"}, "--region: larger than the space"},
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "18446744073709551616"}, "--seed"},
        {{"--save", "out.img"}, "exactly one %d"},
        {{"--save", "g%d-%d.img"}, "exactly one %d"},
        {{"--png", "g%s.png"}, "other than %d"},
        {{"--save", "g%ld.img"}, "other than %d"},
        {{"--save", "g%.3d.img"}, "other than %d"},
        {{"--save", "g%100d.img"}, "width"},
        {{"--save", "g%"}, "other than %d"},
        {{"--stats", ""}, "--stats"},
        {{"--plot="}, "--plot"},
        {{"--rings=false"}, "rings"},
        {{"--quiet=0"}, "quiet"},
        {{"-s", "2000000x2000", "--png", "g%d.png", "--cell", "2000"}, "--cell"},
        {{"--movie", "m.avi"}, "--movie: \"m.avi\" does not end in .mp4, .webm or .gif"},
        {{"--movie", "m.gif", "--cell", "100"}, "--cell: movie frames of more than 16384 pixels"},
        {{"--fps", "0"}, "--fps"},
        {{"--resume"}, "--resume needs --checkpoint"},
        {{"--checkpoint-every", "10"}, "--checkpoint-every needs --checkpoint"},
        {{"--checkpoint", "c", "--checkpoint-every", "0"}, "--checkpoint-every"},
        {{"--checkpoint="}, "--checkpoint"},
        {{"--checkpoint", "c", "--census", "c.csv"}, "--checkpoint cannot be used with --census"},
        {{"--label=1"}, "label"},
    };
    default_folder folder;
    for (const auto& c : cases) {
        // The brackets keep an empty argument visible in a failure message: "--stats" with an
        // empty value prints as [--stats] [].
        std::string line;
        for (const auto& arg : c.args) line += " [" + arg + "]";
        program_result result = run_batch_tool(c.args, folder.path);
        EXPECT_EQ(result.exit_status, 2) << line << "\n" << result.error;
        EXPECT_EQ(result.output, "") << line;
        // With a start position of 0, rfind can match only at the very beginning, so this is a
        // test for the prefix.
        EXPECT_EQ(result.error.rfind("kessarin-batch: ", 0), 0u) << line << "\n" << result.error;
        EXPECT_NE(result.error.find(c.names), std::string::npos) << line << "\n" << result.error;
        const std::string& error = result.error;
        // The size is compared first because the subtraction is unsigned: for a message shorter
        // than the pointer it would wrap round and compare would throw instead of failing the
        // expectation.
        EXPECT_TRUE(error.size() >= std::string(HELP_POINTER).size() &&
                    error.compare(error.size() - std::string(HELP_POINTER).size(), std::string::npos,
                                  HELP_POINTER) == 0)
            << line << "\n" << error;
    }
    EXPECT_EQ(folder.list(), (std::vector<std::string>{"13-2.img", "rulekess"}));
}

// A space that the machine could hold but this process may not: its
// address space limited to 1 GB, a space of 1.6 GB is a usage error too.
TEST(BatchCommandLine, ASpaceBeyondTheProcesssMemoryLimitIsAUsageError) {
#ifdef KESSARIN_SANITIZED
    GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than the limit leaves";
#endif
    default_folder folder;
    // prlimit sets the limit on itself and then executes the tool, so the limit binds the tool and
    // not the test process. The space has 10^8 cells, which at 1.6 GB is 16 bytes a cell.
    program_result result = run_binary("/usr/bin/prlimit", {"--as=1000000000", KESSARIN_BATCH_BINARY, "-s",
                                                            "10000x10000", "-n", "1"},
                                       "", {}, folder.path);
    EXPECT_EQ(result.exit_status, 2) << result.error;
    EXPECT_EQ(result.error, std::string("kessarin-batch: --space: 10000x10000 needs more memory than this process "
                                        "can have\n") + HELP_POINTER);
}

// Compared for equality, so these messages carry neither the program's name in front nor the
// pointer to --help that usage errors have.
struct file_case {
    std::vector<std::string> args;
    const char* error;  // the whole of standard error
};

TEST(BatchCommandLine, UnreadableFilesEndWithStatus1AndTheInteractiveMessages) {
    // An empty name between two commas counts as a file to open. None of a to e exists, yet the
    // complaint is about their number, so the count has to be checked before a file is opened; a
    // trailing comma adds an empty name to that count.
    const file_case cases[] = {
        {{"-r", "missing"}, "Rule file \"missing\" cannot be opened.\n"},
        {{"-i", "missing.img"}, "Image file \"missing.img\" cannot be opened.\n"},
        {{"-s", "1000x1000", "-i", "13-2.img,,13-2.img"}, "Image file \"\" cannot be opened.\n"},
        {{"-i", "a,b,c,d,e"}, "Too many image files.\n"},
        {{"-i", "13-2.img,13-2.img,13-2.img,13-2.img,"}, "Too many image files.\n"},
        {{"-s", "20x20"}, "Image file \"13-2.img\" sticks out from the space.\n"},
    };
    default_folder folder;
    for (const auto& c : cases) {
        // Keys on standard input would answer a key wait; none may be read.
        program_result result = run_binary(KESSARIN_BATCH_BINARY, c.args, "kkkk", {}, folder.path);
        EXPECT_EQ(result.exit_status, 1) << c.error;
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.output, "");
    }
}

TEST(BatchCommandLine, HelpAndVersionGoToStandardOutput) {
    default_folder folder;
    // Both spellings have to give the complete text.
    for (const char* flag : {"--help", "-h"}) {
        program_result result = run_batch_tool({flag}, folder.path);
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.error, "");
        // Every option, the CSV columns, the exit statuses: complete on its own.
        for (const char* word : {"--rule", "--image", "--random", "--region", "--seed", "--space", "--begin",
                                 "--generations", "--threads", "--every", "--stats", "--rings", "--save",
                                 "--png", "--cell", "--plot", "--quiet", "--version", "ring_cells",
                                 "SplitMix64", "Exit status", "usage error"}) {
            EXPECT_NE(result.output.find(word), std::string::npos) << flag << " lacks " << word;
        }
    }
    program_result version = run_batch_tool({"--version"}, folder.path);
    EXPECT_EQ(version.exit_status, 0);
    // The macro is joined to its neighbours as adjacent literals, so the build must define it as a
    // quoted string.
    EXPECT_EQ(version.output, "kessarin-batch " KESSARIN_PROJECT_VERSION "\n");  // CMake's project version
    EXPECT_EQ(version.error, "");
}

// Kept as text and without the header line, so numbers beyond 32 bits are compared digit for
// digit.
struct good_case {
    std::vector<std::string> args;
    std::vector<std::string> generations;  // the first column of the rows written
};

TEST(BatchCommandLine, GoodLinesSampleTheGenerationsAsked) {
    // With --stats, rows come at the first generation, at every multiple of --every after it and
    // at the last one: 7 generations by 3 give 0, 3, 6, 7, while 6 by 3 give 6 only once. -n
    // counts from --begin, so 10 and 2 end at 12. The largest begin accepted, 2147483647, runs on
    // to 2147483649, which a 32-bit signed counter could not hold.
    const good_case cases[] = {
        // No output option: the header and the last sample only.
        {{}, {"1000"}},
        {{"-n", "7"}, {"7"}},
        {{"-n0"}, {"0"}},
        {{"--generations=3", "--stats", "-"}, {"0", "1", "2", "3"}},
        {{"-n", "7", "--every", "3", "--stats=-"}, {"0", "3", "6", "7"}},
        {{"-n", "6", "--every", "3", "--stats", "-"}, {"0", "3", "6"}},
        {{"-n", "2", "--every", "10", "--stats", "-"}, {"0", "2"}},
        {{"-n", "0", "--stats", "-"}, {"0"}},
        {{"-b", "10", "-n", "2", "--stats", "-", "-q"}, {"10", "11", "12"}},
        // The last of a repeated option counts, as with GNU tools.
        {{"-n", "9", "-n", "2", "--stats", "-"}, {"0", "1", "2"}},
        {{"--random", "0.2", "--seed", "18446744073709551615", "-n", "1", "--stats", "-"}, {"0", "1"}},
        {{"--random", "1", "--region", "200x200", "-n", "1", "-t", "3", "--stats", "-"}, {"0", "1"}},
        {{"-b", "2147483647", "-n", "2", "--stats", "-"}, {"2147483647", "2147483648", "2147483649"}},
    };
    default_folder folder;
    for (const auto& c : cases) {
        std::string line;
        for (const auto& arg : c.args) line += " [" + arg + "]";
        program_result result = run_batch_tool(c.args, folder.path);
        EXPECT_EQ(result.exit_status, 0) << line << "\n" << result.error;
        // Standard error must stay empty even though nearly all these lines run without -q.
        EXPECT_EQ(result.error, "") << line;
        std::vector<std::string> lines = split_lines(result.output);
        // One line more than the generations, for the header. This has to be an ASSERT, since the
        // loop below indexes lines by the expected count; a mismatch ends the test and leaves the
        // later cases unrun.
        ASSERT_EQ(lines.size(), c.generations.size() + 1) << line << "\n" << result.output;
        EXPECT_EQ(lines[0], "generation,changed,state0,state1,state2,state3,state4,state5,state6,state7,state8");
        for (size_t i = 0; i < c.generations.size(); ++i) {
            EXPECT_EQ(lines[i + 1].substr(0, lines[i + 1].find(',')), c.generations[i]) << line;
        }
    }
    // Also shows that "-" given to --stats means standard output, since a file of that name would
    // be listed here.
    EXPECT_EQ(folder.list(), (std::vector<std::string>{"13-2.img", "rulekess"}));
}

}  // namespace
