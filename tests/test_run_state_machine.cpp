// The running program on the memory driver: pausing, stepping, the interval
// pause, the time, the keys and the save dialog, seen through what the save
// command writes (the prompt shows the time, the file the generation).
//
// The rule used makes a lone cell count: 1 -> 2 -> ... -> 7 -> 1, and every
// other situation is completed to keep empty cells empty, so the saved cell
// tells the time modulo 7.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/files.h"
#include "support/program_folder.h"

namespace {

const char* const COUNTING_RULES =
    "# a lone cell counts from 1 to 7 and starts again\n"
    "100002\n200003\n300004\n400005\n500006\n600007\n700001\n";

// A run in a 5 x 5 space holding one cell in state 1 at its centre.
struct counting_run {
    program_folder program;
    const std::string folder = program.folder.path();

    counting_run() {
        program.write("rules", COUNTING_RULES);
        program.write("one.img", "1\n");
    }

    // Runs with the events (one a line) and standard input, plus options.
    program_result run(const std::string& events, const std::string& input,
                       std::vector<std::string> options = {}) const {
        program.write("events", events);
        std::vector<std::string> args = {"-rule", "rules", "-image", "one.img", "-space", "5", "5"};
        args.insert(args.end(), options.begin(), options.end());
        return program.run(args, input);
    }

    std::string saved(const std::string& name) const { return program.read(name); }
};

// The saved image of the 5 x 5 space with the centre cell in state.
std::string image_with_centre(char state) {
    std::string centre = std::string("  ") + state + "  \n";
    return "     \n     \n" + centre + "     \n     \n";
}

// What the save dialog writes for a finished save at time.
std::string finished_save(const std::string& time) {
    return "Writing the spatial image (time=" + time + "). File name? Finished.\nPress any key.\n";
}

struct timing_case {
    const char* what;
    const char* events;  // ends with a save
    std::vector<std::string> options;
    const char* time;    // the time in the prompt
    char centre;         // the saved centre cell
};

TEST(RunStateMachine, StepsPausesAndResumes) {
    const timing_case cases[] = {
        {"starts paused on the first generation", "key s\n", {}, "0", '1'},
        {"a left click steps exactly one generation", "left\nkey s\n", {}, "1", '2'},
        {"three left clicks", "left\nleft\nleft\nkey s\n", {}, "3", '4'},
        {"right resumes, right pauses after the generation under way",
         "right\nidle 5\nright\nkey s\n", {}, "6", '7'},
        {"a left click while running does nothing", "right\nleft\nright\nkey s\n", {}, "2", '3'},
        {"left+right while paused is a single step", "left+right\nkey s\n", {}, "1", '2'},
        {"left+right while running does nothing", "right\nleft+right\nright\nkey s\n", {}, "2", '3'},
        {"the middle button does nothing while paused", "middle\nkey s\n", {}, "0", '1'},
        {"the middle button uses up a generation's event", "right\nmiddle\nright\nkey s\n", {}, "2", '3'},
        {"other keys use up a generation's event", "right\nkey q\nkey #300\nright\nkey s\n", {}, "3", '4'},
        {"upper-case V, X and S do nothing", "key S\nkey V\nkey X\nleft\nkey s\n", {}, "1", '2'},
        {"-interval 3 pauses at 3", "right\nidle 100\nkey s\n", {"-interval", "3"}, "3", '4'},
        {"-interval 1: each right click runs one generation", "right\nright\nkey s\n",
         {"-interval", "1"}, "2", '3'},
        {"-begin 100 starts the time at 100", "left\nkey s\n", {"-begin", "100"}, "101", '2'},
        {"the time wraps to the negative in the prompt", "left\nkey s\n",
         {"-begin", "2147483647"}, "-2147483648", '2'},
    };
    counting_run run;
    for (const auto& c : cases) {
        program_result result = run.run(std::string(c.events) + "end\n", "out.img\nk", c.options);
        EXPECT_EQ(result.exit_status, 0) << c.what << "\n" << result.error;
        EXPECT_EQ(result.error, finished_save(c.time)) << c.what;
        EXPECT_EQ(run.saved("out.img"), image_with_centre(c.centre)) << c.what;
    }
}

TEST(RunStateMachine, IntervalCountsSingleStepsAndIsNotReset) {
    // Pauses at 3 and 6; two single steps (7, 8); the next resume runs one
    // generation and pauses at 9.
    counting_run run;
    program_result result = run.run(
        "right\nidle 50\nkey s\nright\nidle 50\nkey s\nleft\nleft\nright\nidle 50\nkey s\nend\n",
        "a.img\nkb.img\nkc.img\nk", {"-interval", "3"});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.error, finished_save("3") + finished_save("6") + finished_save("9"));
    EXPECT_EQ(run.saved("c.img"), image_with_centre('3'));  // 9 = 7 + 2: the cell is at 3
}

TEST(SaveCommand, CancelledAndEndOfInput) {
    counting_run run;
    const std::string cancelled =
        "Writing the spatial image (time=0). File name? Cancelled.\nPress any key.\n";
    for (const char* input : {"\nk", ""}) {
        // After the save the run stays paused: a second save still shows time 0.
        program_result result = run.run("key s\nkey s\nend\n", input);
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.error, cancelled + cancelled) << "input \"" << input << '"';
    }
}

TEST(SaveCommand, ASaveWhileRunningLeavesTheRunPaused) {
    counting_run run;
    program_result result = run.run("right\nkey s\nidle 20\nkey s\nend\n", "a.img\nkb.img\nk");
    EXPECT_EQ(result.error, finished_save("1") + finished_save("1"));
    EXPECT_EQ(run.saved("a.img"), run.saved("b.img"));
}

TEST(SaveCommand, AFailedSaveReturnsToThePausedRunAndKeepsTheOldFile) {
    counting_run run;
    write_file(run.folder + "/kept.img", "old content\n");
    // A missing folder, then a folder as the name, then a good save: the run
    // survives both failures and is still at time 1.
    program_result result = run.run("left\nkey s\nkey s\nkey s\nend\n",
                                    "missing/x.img\nk.\nkkept.img\nk");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.error,
              "Writing the spatial image (time=1). File name? "
              "Image file \"missing/x.img\" cannot be opened.\nPress any key.\n"
              "Writing the spatial image (time=1). File name? "
              "Image file \".\" cannot be opened.\nPress any key.\n" +
                  finished_save("1"));
    EXPECT_EQ(run.saved("kept.img"), image_with_centre('2'));
}

TEST(SaveCommand, ANameLongerThan255CharactersIsNotCut) {
    counting_run run;
    std::string long_name(300, 'n');
    program_result result = run.run("key s\nend\n", long_name + "\nk");
    EXPECT_EQ(result.error, "Writing the spatial image (time=0). File name? Image file \"" +
                                std::string(255, 'n') + "\" cannot be opened.\nPress any key.\n");
    EXPECT_EQ(read_file(run.folder + "/" + std::string(255, 'n')), "");
}

TEST(SaveCommand, TheSavedFileReadsBackAsTheSameGeneration) {
    // A saved generation, given back as the only image, continues the run
    // exactly: saving it again after no step gives the same file.
    counting_run run;
    run.run("left\nleft\nkey s\nend\n", "first.img\nk");
    write_file(run.folder + "/events", "key s\nend\n");
    program_result result =
        run.program.run({"-rule", "rules", "-image", "first.img", "-space", "5", "5"}, "second.img\nk");
    EXPECT_EQ(result.exit_status, 0) << result.error;
    EXPECT_EQ(run.saved("second.img"), run.saved("first.img"));
    EXPECT_EQ(run.saved("first.img"), image_with_centre('3'));
}

TEST(RunStateMachine, WithoutEventsTheRunStaysOnItsFirstGeneration) {
    counting_run run;
    program_result result = run.run("", "");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.error, "");
}

}  // namespace
