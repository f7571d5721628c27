// The rule file reader and the completion: rotations, which lines count,
// the two fatal messages, and the completed table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ending_engine.h"
#include "rules/rule_table.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace {

// A rule table loaded from a file with the given content.
std::vector<int32_t> load_text(const std::string& content) {
    // Each call writes to the same path, so a test holds on to the returned table and not to the
    // file.
    std::string path = get_program_temp_folder() / "rules";
    write_file(path, content);
    // The filler is a number no rule line can give, since a next state is one digit. load_rule
    // must therefore reset the whole table itself: a leftover 12345 would be counted by
    // defined_entries as a defined situation.
    std::vector<int32_t> table(NUM_SITUATIONS, 12345);
    load_rule(table.data(), path.c_str());
    return table;
}

// The entry of a situation written as five digits.
int32_t entry(const std::vector<int32_t>& table, const char* digits) {
    // The digits are the cell and then its four neighbours. Nothing is checked here, so the string
    // must hold at least five characters from '0' to '8', or the index is wrong.
    return table[situation_index(digits[0] - '0', digits[1] - '0', digits[2] - '0', digits[3] - '0',
                                 digits[4] - '0')];
}

// The situations that hold something other than RULE_UNDEFINED.
std::vector<int> defined_entries(const std::vector<int32_t>& table) {
    std::vector<int> defined;
    // Walking the table upwards makes the result ascending, so expected lists must be written in
    // ascending order too.
    for (int i = 0; i < NUM_SITUATIONS; ++i)
        if (table[i] != RULE_UNDEFINED) defined.push_back(i);
    return defined;
}

TEST(RuleIndex, IsTheSituationReadInBaseNine) {
    EXPECT_EQ(situation_index(0, 0, 0, 0, 0), 0);
    EXPECT_EQ(situation_index(0, 0, 0, 0, 1), 1);
    // The weights are the powers of nine, the cell's own state weighing most: 12345 gives 6561 +
    // 1458 + 243 + 36 + 5 = 8303.
    EXPECT_EQ(situation_index(1, 2, 3, 4, 5), 6561 + 2 * 729 + 3 * 81 + 4 * 9 + 5);
    EXPECT_EQ(situation_index(8, 8, 8, 8, 8), NUM_SITUATIONS - 1);
}

TEST(LoadRule, ALineDefinesItsRotationClassAndNothingElse) {
    auto table = load_text("012345\n");
    // The first digit stays in place while the other four rotate: 01234, 02341, 03412, 04123.
    // Comparing the whole list also proves that no fifth entry was touched.
    EXPECT_EQ(defined_entries(table),
              (std::vector<int>{situation_index(0, 1, 2, 3, 4), situation_index(0, 2, 3, 4, 1),
                                situation_index(0, 3, 4, 1, 2), situation_index(0, 4, 1, 2, 3)}));
    for (const char* s : {"01234", "02341", "03412", "04123"}) EXPECT_EQ(entry(table, s), 5) << s;
}

struct class_case {
    const char* file;
    size_t members;
};

TEST(LoadRule, ClassesOfOneTwoAndFourMembers) {
    // The class shrinks when a rotation gives the same neighbours again: 0000 has one form, 1212
    // turns into 2121 and then back into itself, and 1234 takes four turns to return.
    const class_case cases[] = {{"000007\n", 1}, {"012127\n", 2}, {"012345\n", 4}, {"855555\n", 1}};
    for (const auto& c : cases) EXPECT_EQ(defined_entries(load_text(c.file)).size(), c.members) << c.file;
    auto two = load_text("012127\n");
    EXPECT_EQ(entry(two, "01212"), 7);
    EXPECT_EQ(entry(two, "02121"), 7);
}

struct skip_case {
    const char* file;
    const char* why;
};

TEST(LoadRule, LinesThatAreNotRuleLinesAreSkipped) {
    // The Ctrl-Z literal is split in two because a hex escape takes in all hex digits that follow
    // it, which would swallow the rule's digits.
    const skip_case cases[] = {
        {"", "empty file"},
        {"# comment\n\n", "commentary"},
        {" 012345\n", "begins with a blank"},
        {"912345\n", "a 9 first"},
        {"012349\n", "a 9 as next state"},
        {"01a345\n", "a letter among the six"},
        {"01234\n", "five digits and a line end"},
        {"01234", "five digits, no line end"},
        {"\x1A" "012345\n", "after a Ctrl-Z"},
    };
    for (const auto& c : cases) EXPECT_TRUE(defined_entries(load_text(c.file)).empty()) << c.why;
}

TEST(LoadRule, TextAfterTheSixthDigitAndLineEnds) {
    // Only the first six characters count: 01234 is the situation, 5 the next state, and 6789 is
    // ignored like the words.
    EXPECT_EQ(entry(load_text("0123456789 and words\n"), "01234"), 5);
    EXPECT_EQ(load_text("012345\r\n000003\r\n"), load_text("012345\n000003\n"));
    EXPECT_EQ(entry(load_text("# no line end\n012345"), "01234"), 5);
    // The line before the Ctrl-Z still counts and the one after it does not, which leaves the
    // single situation 00000.
    auto stopped = load_text("000003\n\x1A" "012345\n");
    EXPECT_EQ(defined_entries(stopped).size(), 1u);
    // A 9 as next state is skipped even though the situation is defined already.
    EXPECT_EQ(entry(load_text("012345\n012349\n"), "01234"), 5);
}

TEST(LoadRule, LongLinesAreReadInPiecesOf255) {
    // The first piece is 255 characters of commentary; the rest of the line
    // is a piece of its own, judged like a line.
    std::string line = "#" + std::string(254, 'x') + "012345 tail\n";
    // The "#" and 254 letters fill the first piece exactly, so the second one starts with 012345
    // and defines a rule.
    EXPECT_EQ(entry(load_text(line), "01234"), 5);
    // One letter fewer pulls the 0 into the first piece. The second then starts with "12345 ",
    // whose sixth character is a blank, so it is skipped.
    std::string shifted = "#" + std::string(253, 'x') + "012345 tail\n";
    EXPECT_TRUE(defined_entries(load_text(shifted)).empty());
}

struct twice_case {
    const char* file;
    const char* message;
};

// The message names the situation as the later line writes it, even if the earlier line defined it
// only through a rotation: 01234 also sets 02341, so 023410 collides. Repeating the same next
// state is no excuse, as the second case shows.
TEST(LoadRuleDeathTest, ASituationDefinedTwiceEndsTheRun) {
    const twice_case cases[] = {
        {"012345\n023410\n", "Situation 02341 is being defined twice!\n"},
        {"012345\n012345\n", "Situation 01234 is being defined twice!\n"},
        {"012345\n# between\n041232 rotation\n", "Situation 04123 is being defined twice!\n"},
        {"012127\n021210\n", "Situation 02121 is being defined twice!\n"},
    };
    for (const auto& c : cases) {
        // load_rule ends the process, so the statement runs in a child process. The anchors demand
        // that the message is all that is written to stderr.
        EXPECT_EXIT(load_text(c.file), testing::ExitedWithCode(1), "^" + std::string(c.message) + "$")
            << c.file;
    }
}

TEST(LoadRuleDeathTest, AFileThatCannotBeOpened) {
    temp_folder temp;
    const std::string folder = temp.path();
    std::vector<int32_t> table(NUM_SITUATIONS);
    // The second name is an existing folder, so checking that the path exists would not be enough
    // to give this message.
    for (const std::string& name : {folder + "/missing", folder}) {
        EXPECT_EXIT(load_rule(table.data(), name.c_str()), testing::ExitedWithCode(1),
                    "^Rule file \"" + name + "\" cannot be opened.\n$");
    }
}

// Four neighbours of nine states have (6561 + 81 + 2 * 9) / 4 = 1665 classes under rotation, and
// nine cell states make that 14985 lines.
TEST(LoadRule, AFullFileDefinesEverySituation) {
    // One line for every rotation class of every cell state: 9 x 1665 lines.
    std::string content;
    std::vector<int32_t> seen(NUM_SITUATIONS, 0);
    for (int c = 0; c < 9; ++c)
        for (int t = 0; t < 9; ++t)
            for (int r = 0; r < 9; ++r)
                for (int b = 0; b < 9; ++b)
                    for (int l = 0; l < 9; ++l) {
                        // A class gets a line only at its first member in ascending order. A line
                        // for a second member would define the class twice and end the run.
                        if (seen[situation_index(c, t, r, b, l)]) continue;
                        // All four rotations are marked at once; for symmetric neighbours some of
                        // these are the same entry, which does no harm.
                        seen[situation_index(c, t, r, b, l)] = seen[situation_index(c, r, b, l, t)] =
                            seen[situation_index(c, b, l, t, r)] = seen[situation_index(c, l, t, r, b)] = 1;
                        content += std::to_string(c) + std::to_string(t) + std::to_string(r) +
                                   std::to_string(b) + std::to_string(l) + "0\n";
                    }
    EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 14985);
    EXPECT_EQ(defined_entries(load_text(content)).size(), static_cast<size_t>(NUM_SITUATIONS));
    // With every situation taken, any further valid line must collide; this one meets the very
    // first line, 000000.
    EXPECT_EXIT(load_text(content + "000001\n"), testing::ExitedWithCode(1),
                "^Situation 00000 is being defined twice!\n$");
}

// The completed table of an empty rule file.
std::vector<int32_t> completed_empty() {
    std::vector<int32_t> table(NUM_SITUATIONS, RULE_UNDEFINED);
    set_undefined_rule(table.data());
    return table;
}

TEST(Completion, EmptyFileCounts) {
    auto table = completed_empty();
    // The three counts add up to 59049, the whole table, so completing an empty table yields no
    // state other than 0, 1 and 8 and leaves nothing undefined.
    EXPECT_EQ(std::count(table.begin(), table.end(), 0), 18117);
    EXPECT_EQ(std::count(table.begin(), table.end(), 1), 7460);
    EXPECT_EQ(std::count(table.begin(), table.end(), 8), 33472);
}

struct completion_case {
    const char* situation;
    int32_t next;
};

TEST(Completion, ListedSituations) {
    auto table = completed_empty();
    // The first digit is the cell's own state. 18000 and 18200 differ in one neighbour only, yet
    // go to 1 and 8.
    const completion_case cases[] = {
        {"00000", 0}, {"10000", 8}, {"18000", 1}, {"18200", 8}, {"08111", 0}, {"00380", 8},
        {"58555", 0}, {"60008", 1}, {"70000", 8}, {"80000", 0}, {"83456", 0}, {"88888", 0},
        {"01888", 0}, {"04810", 8}, {"28000", 0}, {"38000", 0}, {"48000", 1}, {"78888", 1},
        {"20000", 8}, {"11111", 8}, {"00000", 0}, {"03000", 0}, {"10808", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(entry(table, c.situation), c.next) << c.situation;
}

TEST(Completion, KeepsFileEntriesAndIsIdempotent) {
    auto table = load_text("800005\n012345\n");
    set_undefined_rule(table.data());
    // Completion alone would give 80000 the state 0, as listed above, so the 5 shows that the
    // file's entry was kept. The next check does the same for an entry that was set through a
    // rotation.
    EXPECT_EQ(entry(table, "80000"), 5);
    EXPECT_EQ(entry(table, "02341"), 5);
    EXPECT_EQ(std::count(table.begin(), table.end(), RULE_UNDEFINED), 0);
    auto again = table;
    // After the first pass no entry is undefined, so a second pass has nothing to fill in and must
    // leave the table as it is.
    set_undefined_rule(again.data());
    EXPECT_EQ(again, table);
}

}  // namespace
