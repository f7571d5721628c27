// RLE files and the rule-table export through the built kessarin-batch:
// conversions between image files and RLE, RLE and image files mixed in
// one list, the rule name in saved headers, the export alone, and reading
// errors that leave nothing written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/batch_runs.h"

namespace {

class RleBatchTest : public testing::Test {
  protected:
    void SetUp() override {
        write_file(path("rules.txt"), "");  // only the completion: every 1 to 7 becomes 8, then 0
    }

    std::string path(const std::string& name) const { return work.file(name); }

    // Runs the tool in the work folder with a fixed number of threads.
    program_result run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--quiet", "--threads", "2"});
        return run_batch_tool(args, work.path);
    }

    std::vector<std::string> files() const { return work.list(); }

    scratch_folder work;
};

TEST_F(RleBatchTest, ConvertsAnImageFileToRleAndBackWithNoGenerations) {
    write_file(path("start.img"), "1 2\n  34\n\n5678 \n");
    ASSERT_EQ(run({"-r", path("rules.txt"), "-s", "9x7", "-i", path("start.img"), "-n", "0", "--save",
                   path("a%d.img")}).exit_status, 0);
    ASSERT_EQ(run({"-r", path("rules.txt"), "-s", "9x7", "-i", path("start.img"), "-n", "0", "--save",
                   path("b%d.rle")}).exit_status, 0);
    EXPECT_EQ(read_file(path("b0.rle")),
              "#C generation 0, rule file rules.txt\n"
              "x = 9, y = 7, rule = rules:T9,7\n"
              "$2.A.B$4.CD2$2.EFGH!\n");
    program_result back = run({"-r", path("rules.txt"), "-s", "9x7", "-i", path("b0.rle"), "-n", "0", "--save",
                             path("c%d.img")});
    ASSERT_EQ(back.exit_status, 0) << back.error;
    EXPECT_EQ(read_file(path("c0.img")), read_file(path("a0.img")));
}

TEST_F(RleBatchTest, PlacesRleAndImageFilesOfOneListEachInItsTurn) {
    // In 9 x 9 the first of two goes to (2, 2), the second to (6, 6): two
    // 5 x 5 patterns meet in cell (4, 4), where each has a short row.
    write_file(path("full.img"), "11111\n11111\n11111\n11111\n11111\n");
    write_file(path("short.rle"), "x = 5, y = 5\n$5B$5B$5B$5B!");  // row 0 left out: 0
    write_file(path("short.img"), "\n22222\n22222\n22222\n22222\n");  // row 0 empty: left alone
    write_file(path("full.rle"), "x = 5, y = 5\n5A$5A$5A$5A$5A!");

    ASSERT_EQ(run({"-r", path("rules.txt"), "-s", "9x9", "-i", path("full.img") + "," + path("short.rle"), "-n",
                   "0", "--save", path("one%d.img")}).exit_status, 0);
    EXPECT_EQ(read_file(path("one0.img")),
              "11111    \n11111    \n11111    \n11111    \n1111     \n"
              "    22222\n    22222\n    22222\n    22222\n")
        << "the RLE clears the cell it leaves out";
    ASSERT_EQ(run({"-r", path("rules.txt"), "-s", "9x9", "-i", path("full.rle") + "," + path("short.img"), "-n",
                   "0", "--save", path("two%d.img")}).exit_status, 0);
    EXPECT_EQ(read_file(path("two0.img")),
              "11111    \n11111    \n11111    \n11111    \n11111    \n"
              "    22222\n    22222\n    22222\n    22222\n")
        << "the image file's empty line leaves the RLE's cell (4, 4) as it was";
}

TEST_F(RleBatchTest, ExportAloneReadsNoImageAndWritesNothingElse) {
    program_result result = run({"-r", path("rules.txt"), "-i", path("missing.img"), "--stats", path("s.csv"),
                               "--save", path("g%d.rle"), "--export-rule", path("Mine 2.rule")});
    EXPECT_EQ(result.exit_status, 0) << result.error;
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(files(), (std::vector<std::string>{"Mine 2.rule", "rules.txt"}));
    std::string table = read_file(path("Mine 2.rule"));
    EXPECT_EQ(table.substr(0, table.find('\n')), "@RULE Mine_2");
    EXPECT_NE(table.find("\n8,0,0,0,0,0\n"), std::string::npos);
    EXPECT_EQ(table.find("\n0,0,0,0,0,"), std::string::npos) << "a situation that keeps its state is not listed";

    // A table that cannot be written ends the run with its message.
    result = run({"-r", path("rules.txt"), "--export-rule", path("no/such/folder.rule")});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.error, "Rule table file \"" + path("no/such/folder.rule") + "\" cannot be opened.\n");
}

TEST_F(RleBatchTest, SavedRleNamesTheExportedRuleOrTheRuleFile) {
    write_file(path("start.rle"), "x = 1, y = 1\nA!");
    write_file(path("my.kess rules.txt"), "");
    ASSERT_EQ(run({"-r", path("my.kess rules.txt"), "-s", "3x2", "-i", path("start.rle"), "-n", "1", "--save",
                   path("a%d.rle"), "--export-rule", path("out.rule"), "--begin", "40"}).exit_status, 0);
    EXPECT_EQ(read_file(path("a41.rle")), "#C generation 41, rule file my.kess rules.txt\nx = 3, y = 2, rule = out:T3,2\n$.H!\n");
    EXPECT_TRUE(std::filesystem::exists(path("out.rule")));
    ASSERT_EQ(run({"-r", path("my.kess rules.txt"), "-s", "3x2", "-i", path("start.rle"), "-n", "0", "--save",
                   path("b%d.rle")}).exit_status, 0);
    EXPECT_EQ(read_file(path("b0.rle")), "#C generation 0, rule file my.kess rules.txt\nx = 3, y = 2, rule = my_kess_rules:T3,2\n$.A!\n");
}

TEST_F(RleBatchTest, ReadingErrorsEndWithStatusOneAndNothingWritten) {
    struct refused {
        const char* content;
        std::string message;
    };
    const refused cases[] = {
        {"x = 2, y = 1\n3A!", "RLE file \"" + path("bad.rle") + "\", line 2: row 1 is longer than x = 2.\n"},
        {"x = 20, y = 1\nA!", "Image file \"" + path("bad.rle") + "\" sticks out from the space.\n"},
        {"x = 2, y = 1\nA", "RLE file \"" + path("bad.rle") + "\", line 2: no \"!\" at the end of the pattern.\n"},
    };
    write_file(path("good.rle"), "x = 1, y = 1\nA!");
    for (const refused& c : cases) {
        write_file(path("bad.rle"), c.content);
        program_result result = run({"-r", path("rules.txt"), "-s", "10x10", "-i", path("good.rle") + "," + path("bad.rle"),
                                   "-n", "2", "--save", path("g%d.rle"), "--stats", path("s.csv"), "--export-rule",
                                   path("x.rule")});
        EXPECT_EQ(result.exit_status, 1) << c.content;
        EXPECT_EQ(result.error, c.message);
        EXPECT_EQ(files(), (std::vector<std::string>{"bad.rle", "good.rle", "rules.txt"})) << c.content;
    }
}

// Hostile RLE files: endless or huge lines before the pattern, and header
// sizes past 32 bits. Each is refused at once, in bounded memory, with its
// file and line named. (The limit on the address space turns a reader that
// would grow without end into a quick failure of another status.)
TEST_F(RleBatchTest, EndlessOrHugeLinesAndOverflowingSizesAreRefusedAtOnce) {
    constexpr size_t GIGABYTE = 1024u * 1024u * 1024u;
    struct hostile {
        const char* what;
        std::string content;  // then a hole up to sparse_size (NUL bytes, no disk)
        size_t sparse_size;
        std::string message;  // after "RLE file \"NAME\", "
    };
    const std::string too_long = "a line longer than 65536 bytes before the pattern.\n";
    const hostile cases[] = {
        {"1 GB of NUL bytes", "", GIGABYTE, "line 1: " + too_long},
        {"a comment of 1 GB", "#C a pattern of ours\n#", GIGABYTE, "line 2: " + too_long},
        {"blanks without end", std::string(70000, ' '), 0, "line 1: " + too_long},
        {"a header with a rule name of 1 GB", "x = 1, y = 1, rule = ", GIGABYTE, "line 1: " + too_long},
        {"a comment just within the limit", "#" + std::string(65535, 'c') + "\nx = 1, y = 1, rule = ", GIGABYTE,
         "line 2: " + too_long},
        {"x past 32 bits", "x = 2147483648, y = 1\nA!", 0, "line 1: the header's x = 2147483648 is larger than 2147483647.\n"},
        {"y past 32 bits", "#\nx = 1, y = 99999999999999999999\nA!", 0,
         "line 2: the header's y = 99999999999999999999 is larger than 2147483647.\n"},
    };
    // Reads the file name as the only image, under a limit on the address
    // space but where the sanitizers reserve far more of it themselves.
    auto read_limited = [&](const std::string& name) {
        const char* binary = "/usr/bin/prlimit";
        std::vector<std::string> args = {"--as=4294967296", KESSARIN_BATCH_BINARY};
#ifdef KESSARIN_SANITIZED
        binary = KESSARIN_BATCH_BINARY;
        args.clear();
#endif
        args.insert(args.end(), {"-q", "-r", path("rules.txt"), "-i", name, "-n", "1"});
        return run_binary(binary, args, "", get_batch_environment(), work.path, 30);
    };
    for (const hostile& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(path("z.rle"), c.content);
        if (c.sparse_size > 0) std::filesystem::resize_file(path("z.rle"), c.sparse_size);
        program_result result = read_limited("z.rle");
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.error, "RLE file \"z.rle\", " + c.message);
        std::filesystem::remove(path("z.rle"));
    }
    // A link to /dev/zero, which never ends.
    std::filesystem::create_symlink("/dev/zero", path("zero.rle"));
    program_result result = read_limited("zero.rle");
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.error, "RLE file \"zero.rle\", line 1: " + too_long);
}

}  // namespace
