// The command line read in-process: every option, its limits, the operand
// rules and the messages, checked against the settings they leave.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "window/command_line.h"
#include "display/space_info.h"

namespace {

// What one reading leaves behind.
struct reading {
    // A single reading fills both structures: read_command_line takes them together, and the tests
    // check screen, space and pixel settings in info, and times and file names in values.
    space_info info;
    command_line_values values;
    // Copies of the two names, made before read_words returns. The pointers in values may lead to
    // storage that ends with the call or is filled again by the next reading, so tests compare
    // these strings instead.
    std::string rule_name, image_names;
    std::string error;
};

// Reads words as a command line, with standard input at its end so that the
// key wait returns at once.
reading read_words(std::vector<std::string> words) {
    // The redirection holds for the whole process and is not undone. A failure aborts at once,
    // because a key wait on a real terminal would stall the run.
    if (!std::freopen("/dev/null", "r", stdin)) std::abort();
    reading result;
    set_default_space_info(&result.info);
    // Static because values is handed back to the caller and may still point here after the
    // return. Every reading shares the two buffers, so a later call writes the defaults over them
    // again. Each default name takes 9 of the 16 bytes, its end mark included.
    static char rule_buffer[16], image_buffer[16];
    set_default_command_line_values(&result.values, rule_buffer, image_buffer);
    // The first entry stands for the program name, so the words under test begin at index 1. The
    // other entries point into words, which must not be changed until the names have been copied
    // out. No null pointer closes the list; the count passed along is its only bound.
    std::vector<char*> argv{const_cast<char*>("kessarin")};
    for (auto& word : words) argv.push_back(word.data());
    // The capture surrounds the reading alone and has to be closed by GetCapturedStderr before
    // another can start, as googletest allows one at a time.
    testing::internal::CaptureStderr();
    read_command_line(&result.info, &result.values, static_cast<int>(argv.size()), argv.data());
    result.error = testing::internal::GetCapturedStderr();
    result.rule_name = result.values.rule_file_name;
    result.image_names = result.values.image_file_names;
    return result;
}

struct number_case {
    const char* word;
    int32_t value;
};

TEST(ReadNumber, ReadsLikeTheStandardConversionWithSaturation) {
    // Leading blanks and one sign are taken, then decimal digits up to the first other character:
    // "12abc" gives 12, "0x20" stops at the x and gives 0, and "+-7" gives 0 because a second sign
    // is no digit. Values outside 32 bits stop at the nearer end, so 2147483648 becomes
    // 2147483647.
    const number_case cases[] = {
        {"12", 12},          {"12abc", 12},       {"abc", 0},
        {"0x20", 0},         {"", 0},             {"  \t42", 42},
        {"+7", 7},           {"-7", -7},          {"--7", 0},
        {"+-7", 0},          {"- 7", 0},          {"1e3", 1},
        {"2147483647", 2147483647},               {"2147483648", 2147483647},
        {"-2147483648", INT32_MIN},               {"-2147483649", INT32_MIN},
        {"99999999999999999999999", 2147483647},  {"-99999999999999999999", INT32_MIN},
        {"007", 7},          {"3 4", 3},
    };
    for (const auto& c : cases) EXPECT_EQ(read_number(c.word), c.value) << "word \"" << c.word << '"';
}

TEST(CommandLine, NoOptionsGivesTheDefaults) {
    reading r = read_words({});
    EXPECT_EQ(r.info.screen_width, 640);
    EXPECT_EQ(r.info.screen_height, 480);
    EXPECT_EQ(r.info.space_width, 200);
    EXPECT_EQ(r.info.space_height, 200);
    EXPECT_EQ(r.info.pixel_size, 2);
    EXPECT_EQ(r.info.display_on, 1);
    EXPECT_EQ(r.info.paused, 1);
    EXPECT_EQ(r.info.show_time, 0);
    EXPECT_EQ(r.info.ring_marks_on, 0);
    const cell_space space = make_cell_space_size(r.info.space_width, r.info.space_height);
    EXPECT_EQ(space.current_plane, 0);
    // The two planes lie one after the other in one array, so the next plane starts at 200 x 200 =
    // 40000 cells.
    EXPECT_EQ(space.next_plane, 40000);
    EXPECT_EQ(r.rule_name, "rulekess");
    EXPECT_EQ(r.image_names, "13-2.img");
    EXPECT_EQ(r.values.time, 0);
    EXPECT_EQ(r.values.interval, 0);
    EXPECT_EQ(r.values.countdown, 0);
    // With nothing to complain of, the request for a key is absent too.
    EXPECT_EQ(r.error, "");
}

// One row: the words, then the settings they must leave (the defaults where
// a field is not named) and the exact standard error.
struct option_case {
    std::vector<std::string> words;
    int32_t screen_width, screen_height, space_width, space_height, pixel_size, show_time;
    // The interval column is also the expected countdown.
    int32_t time, interval;
    const char* rule_name;
    const char* image_names;
    const char* error;
};

const char* const KEY = "Press any key.\n";

TEST(CommandLine, OptionTable) {
    std::string key = KEY;
    // A refused operand leaves the earlier value in place and reading goes on: "-screen 319 200"
    // keeps width 640 but takes height 200, and "-interval 5 -interval -3" keeps 5. A missing
    // operand is reported as (null). The word after an option is its operand even when it looks
    // like an option, so "-pixel -time" leaves show_time at 0. Messages come in the order of the
    // words, with one request for a key after the last.
    const std::vector<option_case> cases = {
        {{"-time"}, 640, 480, 200, 200, 2, 1, 0, 0, "rulekess", "13-2.img", ""},
        {{"-screen", "800", "600"}, 800, 600, 200, 200, 2, 0, 0, 0, "rulekess", "13-2.img", ""},
        {{"-screen", "320", "200"}, 320, 200, 200, 200, 2, 0, 0, 0, "rulekess", "13-2.img", ""},
        {{"-screen", "319", "200"}, 640, 200, 200, 200, 2, 0, 0, 0, "rulekess", "13-2.img",
         "Illegal operand of -screen (width) \"319\".\nPress any key.\n"},
        {{"-screen", "800", "199"}, 800, 480, 200, 200, 2, 0, 0, 0, "rulekess", "13-2.img",
         "Illegal operand of -screen (height) \"199\".\nPress any key.\n"},
        {{"-screen", "800"}, 800, 480, 200, 200, 2, 0, 0, 0, "rulekess", "13-2.img",
         "Illegal operand of -screen (height) \"(null)\".\nPress any key.\n"},
        {{"-screen"}, 640, 480, 200, 200, 2, 0, 0, 0, "rulekess", "13-2.img",
         "Illegal operand of -screen (width) \"(null)\".\n"
         "Illegal operand of -screen (height) \"(null)\".\nPress any key.\n"},
        {{"-begin", "0"}, 640, 480, 200, 200, 2, 0, 0, 0, "rulekess", "13-2.img", ""},
        {{"-begin", "100"}, 640, 480, 200, 200, 2, 0, 100, 0, "rulekess", "13-2.img", ""},
        {{"-begin", "-1"}, 640, 480, 200, 200, 2, 0, 0, 0, "rulekess", "13-2.img",
         "Illegal operand of -begin \"-1\".\nPress any key.\n"},
        {{"-interval", "5"}, 640, 480, 200, 200, 2, 0, 0, 5, "rulekess", "13-2.img", ""},
        {{"-interval", "5", "-interval", "0"}, 640, 480, 200, 200, 2, 0, 0, 0, "rulekess", "13-2.img", ""},
        {{"-interval", "5", "-interval", "-3"}, 640, 480, 200, 200, 2, 0, 0, 5, "rulekess", "13-2.img",
         "Illegal operand of -interval \"-3\".\nPress any key.\n"},
        {{"-space", "0", "10"}, 640, 480, 200, 10, 2, 0, 0, 0, "rulekess", "13-2.img",
         "Illegal operand of -space (width) \"0\".\nPress any key.\n"},
        {{"-space", "1e3", "50"}, 640, 480, 1, 50, 2, 0, 0, 0, "rulekess", "13-2.img", ""},
        {{"-space"}, 640, 480, 200, 200, 2, 0, 0, 0, "rulekess", "13-2.img",
         "Illegal operand of -space (width) \"(null)\".\n"
         "Illegal operand of -space (height) \"(null)\".\nPress any key.\n"},
        {{"-pixel", "3abc"}, 640, 480, 200, 200, 3, 0, 0, 0, "rulekess", "13-2.img", ""},
        {{"-pixel", "-time"}, 640, 480, 200, 200, 2, 0, 0, 0, "rulekess", "13-2.img",
         "Illegal operand of -pixel \"-time\".\nPress any key.\n"},
        {{"-pixel", "0"}, 640, 480, 200, 200, 2, 0, 0, 0, "rulekess", "13-2.img",
         "Illegal operand of -pixel \"0\".\nPress any key.\n"},
        {{"-rule", "-image"}, 640, 480, 200, 200, 2, 0, 0, 0, "-image", "13-2.img", ""},
        {{"-rule"}, 640, 480, 200, 200, 2, 0, 0, 0, "rulekess", "13-2.img",
         "Illegal operand of -rule \"(null)\".\nPress any key.\n"},
        {{"-image", "a,b,,c"}, 640, 480, 200, 200, 2, 0, 0, 0, "rulekess", "a,b,,c", ""},
        {{"-image"}, 640, 480, 200, 200, 2, 0, 0, 0, "rulekess", "13-2.img",
         "Illegal operand of -image \"(null)\".\nPress any key.\n"},
        {{"-HELP", "-t", "--HELP", "-time5", "x", "--versio"}, 640, 480, 200, 200, 2, 0, 0, 0, "rulekess", "13-2.img",
         "Illegal option \"-HELP\".\nIllegal option \"-t\".\nIllegal option \"--HELP\".\n"
         "Illegal option \"-time5\".\nIllegal option \"x\".\nIllegal option \"--versio\".\nPress any key.\n"},
        {{"-space", "7", "-5", "-space", "9", "4"}, 640, 480, 9, 4, 2, 0, 0, 0, "rulekess", "13-2.img",
         "Illegal operand of -space (height) \"-5\".\nPress any key.\n"},
    };
    for (const auto& c : cases) {
        // The words joined together name the failing row, since a failed EXPECT lets the loop run
        // on.
        std::string label;
        for (const auto& w : c.words) label += w + " ";
        reading r = read_words(c.words);
        EXPECT_EQ(r.info.screen_width, c.screen_width) << label;
        EXPECT_EQ(r.info.screen_height, c.screen_height) << label;
        EXPECT_EQ(r.info.space_width, c.space_width) << label;
        EXPECT_EQ(r.info.space_height, c.space_height) << label;
        EXPECT_EQ(r.info.pixel_size, c.pixel_size) << label;
        EXPECT_EQ(r.info.show_time, c.show_time) << label;
        EXPECT_EQ(r.values.time, c.time) << label;
        EXPECT_EQ(r.values.interval, c.interval) << label;
        // Reading -interval has to set the countdown along with it, and a refused interval must
        // change neither.
        EXPECT_EQ(r.values.countdown, c.interval) << label;
        EXPECT_EQ(r.rule_name, c.rule_name) << label;
        EXPECT_EQ(r.image_names, c.image_names) << label;
        EXPECT_EQ(r.error, c.error) << label;
    }
}

TEST(CommandLine, LongNamesAreKeptWhole) {
    // Far longer than the 16-byte buffers that hold the defaults. The image list comes to 1000 + 1
    // + 1000 = 2001 characters, so copying into those buffers or cutting to a fixed length would
    // break this test.
    std::string long_name(1000, 'r');
    reading r = read_words({"-rule", long_name, "-image", long_name + "," + long_name});
    EXPECT_EQ(r.rule_name, long_name);
    EXPECT_EQ(r.image_names, long_name + "," + long_name);
}

}  // namespace
