// The built program's first moments, seen from outside: the usage text,
// rejected options and the key wait, and the rule file's fatal messages.
#include <gtest/gtest.h>

#include <string>

#include "support/files.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

// Compared as a whole with what the program writes, so a changed space or line end here or in the
// program fails every usage case.
const char* const USAGE =
    "Usage:\n"
    "kessarin [-help/-h][-time]\n"
    "         [-screen width_of_screen height_of_screen]\n"
    "         [-begin beginning_time][-interval interval_of_pausing]\n"
    "         [-space width_of_space height_of_space]\n"
    "         [-pixel size_of_one_cell]\n"
    "         [-rule rule_file][-image file1[,file2[,file3[,file4]]]]\n";

struct usage_case {
    // Arguments after the program's name; they are read from left to right, and the order decides
    // what is reported.
    std::vector<std::string> args;
    // The exact text expected on standard error, empty when nothing may be written there.
    const char* error;
};

TEST(Usage, WritesTheUsageTextAndEnds) {
    // A fault is reported only if it stands before the help option: "-bogus" after "-h" goes
    // unmentioned, and so does the "-rule" without its operand after "-help". A fault reported
    // before the help option brings no "Press any key." and leaves the exit status 0.
    const usage_case cases[] = {
        {{"-h"}, ""},
        {{"-help"}, ""},
        {{"-h", "-bogus"}, ""},
        {{"-bogus", "-h"}, "Illegal option \"-bogus\".\n"},
        {{"-pixel", "0", "-help", "-rule"}, "Illegal operand of -pixel \"0\".\n"},
        {{"--help"}, ""},
        {{"-time", "--help", "-bogus"}, ""},
    };
    for (const auto& c : cases) {
        program_result result = run_kessarin(c.args);
        EXPECT_EQ(result.exit_status, 0) << c.args[0];
        EXPECT_EQ(result.output, USAGE);
        EXPECT_EQ(result.error, c.error);
    }
}

// --version as GNU programs have it, in the batch tool's form: no key is
// awaited and no window opened.
TEST(Usage, VersionWritesTheVersionAndEnds) {
    // In the second list "--version" comes before "-h", so the version line is written and not the
    // usage text.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--version"}, std::vector<std::string>{"-time", "--version", "-h"}}) {
        program_result result = run_kessarin(args);
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.output, "kessarin " KESSARIN_PROJECT_VERSION "\n");
        EXPECT_EQ(result.error, "");
    }
}

TEST(RejectedOptions, AreReportedThenOneKeyIsAwaitedAndTheRunGoesOn) {
    // The run goes on after the key: here to the rule file, which is missing.
    temp_folder temp;
    const std::string folder = temp.path();
    // A typed key and the end of input must both end the wait, with the same messages after it.
    for (const char* input : {"k", ""}) {
        // "-x" is taken as the missing height and not as an option of its own, so there is one
        // message and the "-rule" after it still counts.
        program_result result =
            run_kessarin({"-screen", "800", "-x", "-rule", folder + "/none"}, input);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.error,
                  "Illegal operand of -screen (height) \"-x\".\n"
                  "Press any key.\n"
                  "Rule file \"" + folder + "/none\" cannot be opened.\n");
    }
}

TEST(RuleFile, FatalMessages) {
    temp_folder temp;
    const std::string folder = temp.path();
    // The first five digits of a line are the situation and the sixth is the new state. Turning
    // the neighbours 1234 of the first line by one place gives 2341, so the second line defines
    // the same situation, and the message names it as written there: 02341.
    write_file(folder + "/twice", "# a rule and one of its rotations\n012345\n023410\n");
    struct {
        std::string rule;
        std::string error;
    } cases[] = {
        {folder + "/missing", "Rule file \"" + folder + "/missing\" cannot be opened.\n"},
        {folder, "Rule file \"" + folder + "\" cannot be opened.\n"},
        {folder + "/twice", "Situation 02341 is being defined twice!\n"},
    };
    for (const auto& c : cases) {
        program_result result = run_kessarin({"-rule", c.rule});
        EXPECT_EQ(result.exit_status, 1) << c.rule;
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.error, c.error);
    }
}

TEST(RuleFile, DefaultNameIsReadFromTheWorkingFolder) {
    temp_folder folder;
    // The last argument is the folder the program runs in. It is empty, so the default name is not
    // found, and the message shows that name without a folder.
    program_result result = run_kessarin({}, "", {}, folder.path());
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.error, "Rule file \"rulekess\" cannot be opened.\n");
}

}  // namespace
