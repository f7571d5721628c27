// Text made valid UTF-8 for the plot's title: the replacement of bytes that
// belong to no well-formed sequence, and a plot whose rule file's name is
// not UTF-8 drawn without a word from PLplot.
#include <gtest/gtest.h>

#include <string>

#include "batch/valid_utf8.h"
#include "support/batch_runs.h"

namespace {

const std::string REPLACED = "\xEF\xBF\xBD";

TEST(ValidUtf8, BytesOfNoWellFormedSequenceAreReplacedOneByOne) {
    struct utf8_case {
        const char* what;
        std::string text, valid;
    };
    const utf8_case cases[] = {
        {"ASCII", "rules/parity", "rules/parity"},
        {"two, three and four bytes", "r\xC3\xA8gle \xE2\x82\xAC \xF0\x9F\x8C\xB1", "r\xC3\xA8gle \xE2\x82\xAC \xF0\x9F\x8C\xB1"},
        {"Latin-1", "r\xE8gle", "r" + REPLACED + "gle"},
        {"a stray continuation byte", "a\x80z", "a" + REPLACED + "z"},
        {"a sequence cut by the end", "ab\xE2\x82", "ab" + REPLACED + REPLACED},
        {"a sequence cut by ASCII", "\xE2\x82z", REPLACED + REPLACED + "z"},
        {"an overlong slash", "\xC0\xAF", REPLACED + REPLACED},
        {"an overlong three-byte form", "\xE0\x80\xAF", REPLACED + REPLACED + REPLACED},
        {"a surrogate", "\xED\xA0\x80", REPLACED + REPLACED + REPLACED},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", REPLACED + REPLACED + REPLACED + REPLACED},
        {"bytes never in UTF-8", "\xFE\xFF", REPLACED + REPLACED},
        {"the last code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"empty", "", ""},
    };
    for (const utf8_case& c : cases) {
        EXPECT_EQ(make_valid_utf8(c.text), c.valid) << c.what;
    }
}

// PLplot refuses a malformed title with a message and leaves it out.
TEST(ValidUtf8, APlotWhoseRuleFileNameIsNotUtf8IsDrawnWithoutAWord) {
    scratch_folder folder;
    write_file(folder.file("r\xE8gle"), read_file(example_file("rulekess")));
    program_result result = run_batch_tool(
        {"-r", "r\xE8gle", "-i", example_file("13-2.img"), "-n", "20", "--plot", "plot.png"}, folder.path);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(read_file(folder.file("plot.png")).substr(1, 3), "PNG");
}

}  // namespace
