// RLE files: round trips between image files and RLE and from RLE to RLE
// on random fields of awkward sizes, the exact text the writer produces,
// failed writes (of RLE files and rule tables) that keep the old file,
// what the reader accepts (and where it places it) and what it refuses,
// each refusal a message naming the file, the line and the fault.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/ending_engine.h"
#include "space/cell_space.h"
#include "images/image_file.h"
#include "images/rle_file.h"
#include "rules/rule_table.h"
#include "rules/rule_table_export.h"
#include "support/exact_text.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace {

// Test names of the case tables: "case" and the row's number.
template <typename T>
std::string name_by_index(const testing::TestParamInfo<T>& info) {
    return "case" + std::to_string(info.index);
}

class RleTest : public testing::Test {
  protected:
    // A space of width x height; both planes hold fill.
    void make_space(int32_t width, int32_t height, int32_t fill = 0) {
        info = make_cell_space_size(200, 200);
        info.space_width = width;
        info.space_height = height;
        info.next_plane = width * height;
        cells.assign(2 * static_cast<size_t>(width) * height, static_cast<cell_state>(fill));
    }

    std::string path(const std::string& name) const { return folder + "/" + name; }

    std::string file(const std::string& name, const std::string& content) {
        write_file(path(name), content);
        return path(name);
    }

    cell_state& cell(int32_t x, int32_t y) { return cells[info.current_plane + y * info.space_width + x]; }

    // The current plane, one text line a row, a digit a cell.
    std::string picture() {
        std::string text;
        for (int32_t y = 0; y < info.space_height; ++y) {
            for (int32_t x = 0; x < info.space_width; ++x) text += static_cast<char>('0' + cell(x, y));
            text += '\n';
        }
        return text;
    }

    void load_centred(const std::string& name) {
        load_rle(&info, cells.data(), info.space_width / 2, info.space_height / 2, name.c_str());
    }

    int save(const std::string& name, uint64_t generation = 0) {
        rle_origin origin{"rulekess", "rulekess", generation};
        return write_rle(&info, cells.data(), name.c_str(), &origin);
    }

    temp_folder scratch;                   // removed with everything in it at the end
    const std::string folder = scratch.path();
    cell_space info;
    std::vector<cell_state> cells;
};

// Sizes and contents of the random fields: density of cells that are not
// 0, and how long the runs of one state are.
struct field_case {
    const char* what;
    int32_t width, height;
    double density;
    int run_length;
};

const field_case FIELD_CASES[] = {
    {"one cell", 1, 1, 1.0, 1},
    {"one row", 37, 1, 0.6, 1},
    {"one column", 1, 41, 0.6, 1},
    {"rows wider than a data line", 173, 9, 0.7, 1},
    {"long runs", 300, 6, 0.9, 120},
    {"sparse, with empty rows inside and at the end", 90, 30, 0.01, 3},
    {"an empty space", 25, 12, 0.0, 1},
};

class RleRoundTrip : public RleTest, public testing::WithParamInterface<field_case> {
  protected:
    // Fills the current plane at random: runs of run_length cells of one
    // state, not 0 with the given density.
    void fill_randomly(const field_case& field, unsigned seed) {
        std::mt19937 random(seed);
        std::bernoulli_distribution live(field.density);
        std::uniform_int_distribution<int32_t> state(1, 8);
        std::uniform_int_distribution<int> run(1, field.run_length);
        for (int32_t y = 0; y < info.space_height; ++y) {
            for (int32_t x = 0; x < info.space_width;) {
                int32_t value = live(random) ? state(random) : 0;
                for (int n = run(random); n > 0 && x < info.space_width; --n) cell(x++, y) = static_cast<cell_state>(value);
            }
        }
    }
};

TEST_P(RleRoundTrip, ImageToRleToImageAndRleToRleAreIdentical) {
    const field_case& field = GetParam();
    for (unsigned seed = 1; seed <= 3; ++seed) {
        make_space(field.width, field.height);
        fill_randomly(field, seed);
        const std::vector<cell_state> original = cells;
        ASSERT_EQ(write_image(&info, cells.data(), path("first.img").c_str()), 1);

        std::string names = path("first.img");
        make_space(field.width, field.height, 9);
        init_cell(&info, cells.data(), names.data());
        ASSERT_EQ(save(path("first.rle"), 12), 1);
        make_space(field.width, field.height, 9);
        load_centred(path("first.rle"));
        ASSERT_EQ(write_image(&info, cells.data(), path("second.img").c_str()), 1);
        EXPECT_EQ(read_file(path("second.img")), read_file(path("first.img"))) << field.what << ", seed " << seed;
        EXPECT_TRUE(std::equal(cells.begin(), cells.begin() + info.next_plane, original.begin()));

        ASSERT_EQ(save(path("second.rle"), 12), 1);
        EXPECT_EQ(read_file(path("second.rle")), read_file(path("first.rle"))) << field.what << ", seed " << seed;

        // Lines of at most 70 characters, the data ending in "!", and no
        // trailing 0 cells before a row end or before the end.
        std::istringstream lines(read_file(path("first.rle")));
        std::string line, data;
        for (int number = 0; std::getline(lines, line); ++number) {
            EXPECT_LE(line.size(), 70u) << field.what << ": " << line;
            if (number >= 2) data += line;
        }
        EXPECT_EQ(data.back(), '!');
        EXPECT_EQ(data.find(".$"), std::string::npos) << data;
        EXPECT_EQ(data.find(".!"), std::string::npos) << data;
        EXPECT_EQ(data.find("$!"), std::string::npos) << data;
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, RleRoundTrip, testing::ValuesIn(FIELD_CASES), name_by_index<field_case>);

TEST_F(RleTest, WriterGivesTheCommentHeaderRunsAndGatheredRowEnds) {
    // Row 0: 2 . 2 2 ; row 1 empty; row 2: . . . 8 ; row 3 empty (left out).
    make_space(4, 4);
    cell(0, 0) = 2, cell(2, 0) = 2, cell(3, 0) = 2, cell(3, 2) = 8;
    ASSERT_EQ(save(path("small.rle"), 4294967295u), 1);
    EXPECT_EQ(read_file(path("small.rle")),
              "#C generation 4294967295, rule file rulekess\n"
              "x = 4, y = 4, rule = rulekess:T4,4\n"
              "B.2B2$3.H!\n");

    // A rule file whose name holds a line feed cannot start a header of
    // its own in the comment.
    make_space(3, 2);
    rle_origin origin{"odd", "odd\nx = 1, y = 1\x7f", 0};
    ASSERT_EQ(write_rle(&info, cells.data(), path("empty.rle").c_str(), &origin), 1);
    EXPECT_EQ(read_file(path("empty.rle")), "#C generation 0, rule file odd?x = 1, y = 1?\nx = 3, y = 2, rule = odd:T3,2\n!\n");
}

TEST_F(RleTest, WriterBreaksLinesBetweenItemsOnly) {
    // 40 alternating cells give 40 one-character items, then a run of 200.
    make_space(240, 1);
    for (int32_t x = 0; x < 40; ++x) cell(x, 0) = static_cast<cell_state>(1 + x % 2);
    for (int32_t x = 40; x < 240; ++x) cell(x, 0) = 7;
    ASSERT_EQ(save(path("wide.rle")), 1);
    std::string text = read_file(path("wide.rle"));
    std::string data = text.substr(text.find('\n', text.find("x = ")) + 1);
    std::string expected;
    for (int x = 0; x < 40; ++x) expected += x % 2 ? 'B' : 'A';
    EXPECT_EQ(data, expected + "200G!\n") << "the line holds 45 characters, so nothing is broken";

    make_space(160, 1);
    for (int32_t x = 0; x < 160; ++x) cell(x, 0) = static_cast<cell_state>(1 + (x / 2) % 2);  // items "2A" and "2B"
    ASSERT_EQ(save(path("items.rle")), 1);
    text = read_file(path("items.rle"));
    data = text.substr(text.find('\n', text.find("x = ")) + 1);
    // 80 items of two characters: 35 fill a line of 70 exactly.
    std::string lines[3];
    for (int i = 0; i < 80; ++i) lines[i / 35] += i % 2 ? "2B" : "2A";
    EXPECT_EQ(data, lines[0] + "\n" + lines[1] + "\n" + lines[2] + "!\n");
}

TEST_F(RleTest, WriterReportsANameThatCannotBeWritten) {
    make_space(2, 2);
    testing::internal::CaptureStderr();
    EXPECT_EQ(save(folder), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "RLE file \"" + folder + "\" cannot be opened.\n");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 0) << "no temporary left behind";
}

TEST_F(RleTest, FailedWritesOfRleFilesAndRuleTablesKeepTheOldFile) {
    // A space whose RLE (about 4 KiB of runs) and a table (every situation
    // changes: about 700 KiB) exceed a file-size limit of 1 KiB.
    make_space(64, 64);
    for (size_t i = 0; i < cells.size() / 2; ++i) cells[i] = static_cast<cell_state>(i * 7 % 9);
    std::vector<int32_t> table(NUM_SITUATIONS);
    for (int i = 0; i < NUM_SITUATIONS; ++i) table[i] = (i / 6561 + 1) % NUM_STATES;
    const std::string old_content = "an older file of ours\n";
    struct writer_case {
        const char* name;
        const char* message;
    };
    const writer_case writers[] = {{"old.rle", "RLE file \"%s\" cannot be written.\n"},
                                   {"old.rule", "Rule table file \"%s\" cannot be written.\n"}};
    for (const writer_case& writer : writers) {
        std::string name = file(writer.name, old_content);
        std::string message = writer.message;
        message.replace(message.find("%s"), 2, name);
        auto write_limited = [&] {
            std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
            rlimit limit{1024, 1024};
            setrlimit(RLIMIT_FSIZE, &limit);
            int written = std::string(writer.name) == "old.rle"
                              ? save(name)
                              : export_rule_table(table.data(), name.c_str(), "old", "rulekess");
            std::exit(written ? 3 : 4);
        };
        EXPECT_EXIT(write_limited(), testing::ExitedWithCode(4), exactly(message));
        EXPECT_EQ(read_file(name), old_content);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "no temporary left behind";
        std::filesystem::remove(name);
    }
}

// What the reader accepts: the file, and the 6 x 5 space afterwards when it
// held 7 everywhere before; the pattern is centred on (3, 2).
struct accepted_case {
    const char* what;
    const char* content;
    const char* picture;
};

const accepted_case ACCEPTED_CASES[] = {
    {"cells, short rows and missing rows are 0 within x by y", "x = 3, y = 3\nA$2B!\n",
     "777777\n771007\n772207\n770007\n777777\n"},
    {"no blanks in the header, a rule item with a torus suffix", "x=3,y=2,rule=other:T6,5\nA.B$3C!",
     "777777\n771027\n773337\n777777\n777777\n"},
    {"comment lines and blank lines before the header", "#C made by hand\n#N name\n\n  \nx = 1, y = 1\nH!",
     "777777\n777777\n777877\n777777\n777777\n"},
    {"blanks and line breaks between items and between a count and its tag", "x = 4, y = 2\n 2 \n A\t$\n\n3\nD !",
     "777777\n711007\n744407\n777777\n777777\n"},
    {"the two-state letters b and o", "x = 3, y = 1\nobo!", "777777\n777777\n771017\n777777\n777777\n"},
    {"row ends after the last row and anything after the end", "x = 2, y = 1\n2A99$! x = 9 Z",
     "777777\n777777\n771177\n777777\n777777\n"},
    {"a carriage return before each line feed", "#C dos\r\nx = 2, y = 2\r\nA$.B!\r\n",
     "777777\n771077\n770277\n777777\n777777\n"},
    {"the whole space", "x = 6, y = 5\n6A$$.A!", "111111\n000000\n010000\n000000\n000000\n"},
    {"an empty pattern", "x = 0, y = 0\n!", "777777\n777777\n777777\n777777\n777777\n"},
};

class RleAccepts : public RleTest, public testing::WithParamInterface<accepted_case> {};

TEST_P(RleAccepts, PlacesTheCellsTheFileGives) {
    make_space(6, 5, 7);
    load_centred(file("pattern.rle", GetParam().content));
    EXPECT_EQ(picture(), GetParam().picture) << GetParam().what;
    EXPECT_TRUE(std::all_of(cells.begin() + info.next_plane, cells.end(), [](int32_t c) { return c == 7; }))
        << "the other plane is not touched";
}

INSTANTIATE_TEST_SUITE_P(Files, RleAccepts, testing::ValuesIn(ACCEPTED_CASES), name_by_index<accepted_case>);

// What the reader refuses: the file and the message's end after the file's
// name (", line N: ..."). The space is 6 x 5.
struct refused_case {
    std::string content;
    const char* message;
};

const refused_case REFUSED_CASES[] = {
    {"x = 2, y = 1\nAZ!", ", line 2: \"Z\" is no state.\n"},
    {"x = 2, y = 1\nA\n\n#!", ", line 4: \"#\" is no state.\n"},
    {std::string("x = 2, y = 1\nA\0!", 16), ", line 2: the byte 0x00 is no state.\n"},
    {"x = 2, y = 1\nI!", ", line 2: state 9 is above 8.\n"},
    {"x = 2, y = 1\n\nX!", ", line 3: state 24 is above 8.\n"},
    {"x = 2, y = 1\npA!", ", line 2: state 25 is above 8.\n"},
    {"x = 2, y = 1\np!", ", line 2: \"p\" without a letter after it is no state.\n"},
    {"x = 2, y = 1\n0A!", ", line 2: a count of 0.\n"},
    {"x = 2, y = 1\nA0$!", ", line 2: a count of 0.\n"},
    {"x = 2, y = 1\n2147483648A!", ", line 2: a count larger than 2147483647.\n"},
    {"x = 2, y = 1\n2 1A!", ", line 2: a count followed by another count.\n"},
    {"x = 2, y = 2\nA$\n3B!", ", line 3: row 2 is longer than x = 2.\n"},
    {"x = 2, y = 2\nA2.!", ", line 2: row 1 is longer than x = 2.\n"},
    {"x = 2, y = 2\n$$A!", ", line 2: a cell below the last row (y = 2).\n"},
    {"x = 2, y = 2\n2$.!", ", line 2: a cell below the last row (y = 2).\n"},
    {"x = 2, y = 1\nA\n", ", line 2: no \"!\" at the end of the pattern.\n"},
    {"x = 2, y = 1\nA\n\n\n", ", line 4: no \"!\" at the end of the pattern.\n"},
    {"x = 2, y = 1\nA\n2", ", line 3: no \"!\" at the end of the pattern.\n"},
    {"x = 2, y = 1", ", line 1: no \"!\" at the end of the pattern.\n"},
    {"x = 2, y = 1\nA\x1a!", ", line 2: no \"!\" at the end of the pattern.\n"},
    {"", ", line 1: no header \"x = WIDTH, y = HEIGHT\".\n"},
    {"#C a comment\n\n#C and another\n", ", line 3: no header \"x = WIDTH, y = HEIGHT\".\n"},
    {"2A!\n", ", line 1: the header is not \"x = WIDTH, y = HEIGHT\" with an optional \", rule = NAME\".\n"},
    {"#C\nx = 2 y = 1\nA!", ", line 2: the header is not \"x = WIDTH, y = HEIGHT\" with an optional \", rule = NAME\".\n"},
    {"y = 1, x = 2\nA!", ", line 1: the header is not \"x = WIDTH, y = HEIGHT\" with an optional \", rule = NAME\".\n"},
    {"x = -2, y = 1\nA!", ", line 1: the header is not \"x = WIDTH, y = HEIGHT\" with an optional \", rule = NAME\".\n"},
    {"x = 2, y =\nA!", ", line 1: the header is not \"x = WIDTH, y = HEIGHT\" with an optional \", rule = NAME\".\n"},
    {"x = 2, y = 1 rule = a\nA!", ", line 1: the header is not \"x = WIDTH, y = HEIGHT\" with an optional \", rule = NAME\".\n"},
    {"x = 2, y = 1, colour = a\nA!", ", line 1: the header is not \"x = WIDTH, y = HEIGHT\" with an optional \", rule = NAME\".\n"},
    {"x = 99999999999, y = 1\nA!", ", line 1: the header's x = 99999999999 is larger than 2147483647.\n"},
};

class RleRefuses : public RleTest, public testing::WithParamInterface<refused_case> {};

TEST_P(RleRefuses, EndsWithTheFileTheLineAndTheFault) {
    make_space(6, 5);
    std::string name = file("bad.rle", GetParam().content);
    EXPECT_EXIT(load_centred(name), testing::ExitedWithCode(1),
                exactly("RLE file \"" + name + "\"" + GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(Files, RleRefuses, testing::ValuesIn(REFUSED_CASES), name_by_index<refused_case>);

TEST_F(RleTest, RefusesAsAnImageFileWouldAPatternThatSticksOutOrCannotBeOpened) {
    // Placed as image files of x columns and y rows: a 3 x 3 pattern at
    // (1, 1) fits in 6 x 5 from (0, 0), at (0, 0) it does not; x = 7 never.
    make_space(6, 5);
    std::string fits = file("fits.rle", "x = 3, y = 3\n3A$3A$3A!");
    load_rle(&info, cells.data(), 1, 1, fits.c_str());
    EXPECT_EQ(picture(), "111000\n111000\n111000\n000000\n000000\n");
    EXPECT_EXIT(load_rle(&info, cells.data(), 0, 0, fits.c_str()), testing::ExitedWithCode(1),
                exactly("Image file \"" + fits + "\" sticks out from the space.\n"));
    EXPECT_EXIT(load_rle(&info, cells.data(), 5, 4, fits.c_str()), testing::ExitedWithCode(1),
                exactly("Image file \"" + fits + "\" sticks out from the space.\n"));
    // The size is tested before any item is read.
    std::string wide = file("wide.rle", "x = 7, y = 1\nZZZ");
    EXPECT_EXIT(load_centred(wide), testing::ExitedWithCode(1),
                exactly("Image file \"" + wide + "\" sticks out from the space.\n"));
    std::string high = file("high.rle", "x = 1, y = 6\n!");
    EXPECT_EXIT(load_centred(high), testing::ExitedWithCode(1),
                exactly("Image file \"" + high + "\" sticks out from the space.\n"));

    EXPECT_EXIT(load_centred(path("missing.rle")), testing::ExitedWithCode(1),
                exactly("RLE file \"" + path("missing.rle") + "\" cannot be opened.\n"));
    EXPECT_EXIT(load_centred(folder), testing::ExitedWithCode(1),
                exactly("RLE file \"" + folder + "\" cannot be opened.\n"));
}

TEST(RleName, OnlyNamesEndingInDotRleAreRle) {
    EXPECT_TRUE(is_rle_file_name("a.rle"));
    EXPECT_TRUE(is_rle_file_name("dir.img/.rle"));
    EXPECT_FALSE(is_rle_file_name("a.RLE"));
    EXPECT_FALSE(is_rle_file_name("a.rle.img"));
    EXPECT_FALSE(is_rle_file_name("rle"));
    EXPECT_FALSE(is_rle_file_name(""));
}

}  // namespace
