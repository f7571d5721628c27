// The C interface (kessarin/kessarin.h) through the shared library, against
// the built kessarin-batch: the cells after N generations byte for byte
// equal to its --save files, the counts, changed cells and rings equal to
// its CSV rows, on the examples and on random fills of fixed seeds; the
// exported table and RLE files as it writes them; errors with their
// statuses and messages, a failed call leaving the space as it was; cells
// edited in place seen by the next step; many opens and closes.
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>
#include <string>
#include <vector>

#include "kessarin/kessarin.h"
#include "support/batch_runs.h"

namespace {

// A source of the file name (which must outlive it).
kessarin_source file_source(const std::string& name) {
    // A null text pointer with length 0 makes the library open the name as a file;
    // ReadsRulesAndPatternsFromMemory fills those two fields instead. The source holds just the
    // pointer of c_str(), so a temporary string passed here would leave it dangling after the
    // statement.
    return {name.c_str(), nullptr, 0};
}

// A handle closed at the end of its scope.
struct open_space {
    // Owned by this struct, which is why copying is deleted: two copies would close the same
    // handle twice. It may be null after a failed open, as kessarin_close accepts null.
    kessarin_space* space;
    explicit open_space(kessarin_space* opened) : space(opened) {}
    ~open_space() { kessarin_close(space); }
    open_space(const open_space&) = delete;
    open_space& operator=(const open_space&) = delete;
};

// Opens a space under a rule file. A failed open is recorded by EXPECT but does not end the test,
// and null is returned, so a caller that cannot go on without a handle has to assert on it itself.
kessarin_space* open_file_rule(int32_t width, int32_t height, const std::string& rule) {
    kessarin_source source = file_source(rule);
    kessarin_error error;
    kessarin_space* space = kessarin_open(width, height, &source, &error);
    EXPECT_NE(space, nullptr) << error.message;
    return space;
}

// Places the comma-separated list of files.
kessarin_status place_list(kessarin_space* space, const std::string& list) {
    std::vector<std::string> names;
    // Cuts at the commas. For "a,b" the first pass finds the comma at 1, stores "a" and moves
    // start to 2; the second finds none, so comma is npos and substr clamps the huge length to the
    // rest, "b". An empty list gives one empty name.
    for (size_t start = 0;;) {
        size_t comma = list.find(',', start);
        names.push_back(list.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // The sources are made after the last name is stored, because they point into the strings of
    // names. Made inside the loop above, they could dangle when the vector grows and moves its
    // strings.
    std::vector<kessarin_source> sources;
    for (const std::string& name : names) sources.push_back(file_source(name));
    return kessarin_place(space, sources.data(), static_cast<int>(sources.size()));
}

// Returns the current generation as text: RLE when rle is 1, the image format when it is 0. The
// library allocates the buffer, so it is copied by its length and given back through
// kessarin_free. After a failed save the result is an empty string and the test goes on.
std::string save_text(kessarin_space* space, int rle) {
    char* text = nullptr;
    size_t length = 0;
    EXPECT_EQ(kessarin_save_text(space, rle, &text, &length), KESSARIN_OK) << kessarin_last_error(space);
    std::string saved(text != nullptr ? text : "", length);
    kessarin_free(text);
    return saved;
}

// The CSV row of the library's counts: generation, changed, state0 to
// state8, rings, ring_cells, as kessarin-batch --rings writes it.
std::string csv_row(kessarin_space* space) {
    int64_t counts[KESSARIN_STATES];
    EXPECT_EQ(kessarin_counts(space, counts), KESSARIN_OK);
    // Starting from -1, which is no possible count, lets a call that reports success without
    // writing its results show up in the row.
    int64_t groups = -1, cells = -1;
    EXPECT_EQ(kessarin_rings(space, &groups, &cells), KESSARIN_OK);
    std::string row = std::to_string(kessarin_generation(space)) + "," + std::to_string(kessarin_changed(space));
    for (int64_t count : counts) row += "," + std::to_string(count);
    return row + "," + std::to_string(groups) + "," + std::to_string(cells);
}

// One run, with the batch tool's options for it.
struct run_case {
    const char* name;
    std::string rule;
    std::string images;  // comma-separated, or "" for the random fill
    int32_t width, height;
    // The generation number the run starts at, and how many generations are computed from there: 7
    // and 250 end at generation 257.
    int64_t begin, generations;
    // Passed to kessarin_step as it stands; batch_args replaces 0 by 2 for the tool. The
    // comparison therefore also relies on the cells not depending on the number of threads.
    int32_t threads;
    double density;       // the random fill's
    // Both 0 for a fill of the whole space, in which case the tool gets no --region option.
    int32_t region_width, region_height;
    uint64_t seed;
};

// The batch tool's options for the run, saving every sample with pattern.
std::vector<std::string> batch_args(const run_case& c, const std::string& save_pattern) {
    // The sampling interval equals the length of the run, so the samples are the first and the
    // last generation and nothing between. The tool puts the generation number in place of %d in
    // the pattern: a run from 3 over 90 generations ends in g93.img.
    std::vector<std::string> args = {"-q", "-r", c.rule, "-s", std::to_string(c.width) + "x" + std::to_string(c.height),
                                     "-b", std::to_string(c.begin), "-n", std::to_string(c.generations), "--every",
                                     std::to_string(c.generations), "--rings", "--save", save_pattern, "-t",
                                     std::to_string(c.threads > 0 ? c.threads : 2)};
    // An image run ends here; density, region and seed belong to the random fill and are left out
    // of its options.
    if (!c.images.empty()) {
        args.insert(args.end(), {"-i", c.images});
        return args;
    }
    char density[32];
    // 17 significant digits bring a double back exactly, so the tool parses the very density the
    // library is given. With fewer, a threshold could differ in its last bits and so could the
    // fill.
    std::snprintf(density, sizeof density, "%.17g", c.density);
    args.insert(args.end(), {"--random", density, "--seed", std::to_string(c.seed)});
    if (c.region_width > 0) {
        args.insert(args.end(), {"--region", std::to_string(c.region_width) + "x" + std::to_string(c.region_height)});
    }
    return args;
}

class AgainstBatchTool : public testing::TestWithParam<run_case> {};

// The tool runs twice with the same options apart from the save pattern, whose ending picks the
// image or the RLE format; the first run also writes the CSV. The library then repeats the run on
// one handle and is compared at both samples.
TEST_P(AgainstBatchTool, GivesTheSameCellsCountsAndFiles) {
    const run_case& c = GetParam();
    scratch_folder work;
    std::vector<std::string> args = batch_args(c, work.file("g%d.img"));
    args.insert(args.end(), {"--stats", work.file("stats.csv")});
    program_result batch = run_batch_tool(args, work.path);
    ASSERT_EQ(batch.exit_status, 0) << batch.error;
    ASSERT_EQ(run_batch_tool(batch_args(c, work.file("g%d.rle")), work.path).exit_status, 0);
    std::vector<std::string> rows = split_lines(read_file(work.file("stats.csv")));
    // The heading, the row of the first generation and the row of the last. The indexes 1 and 2
    // below rest on this.
    ASSERT_EQ(rows.size(), 3u);

    open_space handle(open_file_rule(c.width, c.height, c.rule));
    kessarin_space* space = handle.space;
    ASSERT_NE(space, nullptr);
    // A new handle counts from 0, whereas the tool was told its first generation with -b. Without
    // this the first CSV column and the file names would disagree.
    ASSERT_EQ(kessarin_set_generation(space, c.begin), KESSARIN_OK);
    if (c.images.empty()) {
        ASSERT_EQ(kessarin_random_fill(space, c.density, c.region_width, c.region_height, c.seed), KESSARIN_OK)
            << kessarin_last_error(space);
    } else {
        ASSERT_EQ(place_list(space, c.images), KESSARIN_OK) << kessarin_last_error(space);
    }
    // Compared before any step, so a difference in placing or filling is told apart from one in
    // stepping.
    EXPECT_EQ(csv_row(space), rows[1]);
    ASSERT_EQ(kessarin_step(space, c.generations, c.threads), KESSARIN_OK) << kessarin_last_error(space);
    EXPECT_EQ(csv_row(space), rows[2]);
    const std::string last = std::to_string(c.begin + c.generations);
    EXPECT_EQ(save_text(space, 0), read_file(work.file("g" + last + ".img")));
    EXPECT_EQ(save_text(space, 1), read_file(work.file("g" + last + ".rle")));
    // Writing a file takes its format from the name's ending; the result must equal the text that
    // save_text got in memory and the tool's own file.
    ASSERT_EQ(kessarin_save(space, work.file("c.rle").c_str()), KESSARIN_OK);
    EXPECT_EQ(read_file(work.file("c.rle")), read_file(work.file("g" + last + ".rle")));

    // The cells as bytes are the saved image file's characters.
    std::string image = read_file(work.file("g" + last + ".img"));
    // Turns the text back into cell bytes: line ends are dropped, a blank is state 0 and a digit
    // is its value. The line " 2" becomes the bytes 0 and 2.
    std::string expected;
    for (char ch : image) {
        if (ch != '\n') expected.push_back(ch == ' ' ? '\0' : static_cast<char>(ch - '0'));
    }
    const uint8_t* cells = kessarin_cells(space);
    ASSERT_NE(cells, nullptr);
    // The length is given explicitly because cells of state 0 are zero bytes, which would end a
    // string built from the pointer alone.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cells), expected.size()), expected);
}

const std::string EXAMPLES = std::string(KESSARIN_SOURCE_DIR) + "/examples/";

// The image runs leave density, region and seed at 0, since nothing reads them there. Four images
// are the longest list that is accepted; five are refused in
// ReportsFailuresAsValuesAndLeavesTheSpaceAsItWas. The random runs cover a fill of the whole space
// and one of a 100 x 51 region in a 257 x 129 space.
INSTANTIATE_TEST_SUITE_P(
    Runs, AgainstBatchTool,
    testing::Values(
        run_case{"Default", EXAMPLES + "rulekess", EXAMPLES + "13-2.img", 200, 200, 0, 100, 0, 0, 0, 0, 0},
        run_case{"DefaultFourImagesThreeThreads", EXAMPLES + "rulekess",
                 EXAMPLES + "13-2.img," + EXAMPLES + "parity/pattern.img," + EXAMPLES + "13-2.img," + EXAMPLES +
                     "fountains/pattern.img",
                 400, 300, 7, 250, 3, 0, 0, 0, 0},
        run_case{"Parity", EXAMPLES + "parity/rules", EXAMPLES + "parity/pattern.img", 150, 120, 0, 64, 1, 0, 0, 0, 0},
        run_case{"Fountains", EXAMPLES + "fountains/rules", EXAMPLES + "fountains/pattern.img", 200, 200, 0, 300, 4, 0,
                 0, 0, 0},
        run_case{"RandomWhole", EXAMPLES + "rulekess", "", 300, 200, 0, 120, 0, 0.45, 0, 0, 20261225},
        run_case{"RandomRegion", EXAMPLES + "parity/rules", "", 257, 129, 3, 90, 2, 0.3, 100, 51, 7}),
    [](const testing::TestParamInfo<run_case>& run) { return std::string(run.param.name); });

// Names the version the project names.
TEST(CInterface, NamesTheProjectsVersion) {
    EXPECT_STREQ(kessarin_version(), KESSARIN_PROJECT_VERSION);
}

// Exports one rule through both programs under different file names, then compares the tables
// apart from their first line. The handle is there because a rule is loaded by opening a space.
TEST(CInterface, ExportsTheRuleTableAsTheBatchToolDoes) {
    scratch_folder work;
    ASSERT_EQ(run_batch_tool({"-r", EXAMPLES + "rulekess", "--export-rule", work.file("kess.rule")}, work.path).exit_status,
              0);
    open_space handle(open_file_rule(10, 10, EXAMPLES + "rulekess"));
    ASSERT_EQ(kessarin_export_rule(handle.space, work.file("mine.rule").c_str()), KESSARIN_OK);
    std::string expected = read_file(work.file("kess.rule"));
    // Stops here on an empty file: find would give npos below, and substr from npos throws instead
    // of reporting a failed comparison.
    ASSERT_FALSE(expected.empty());
    // The table's name is its file's.
    EXPECT_EQ(read_file(work.file("mine.rule")), "@RULE mine" + expected.substr(expected.find('\n')));
}

// Texts in memory read as files of their name would be, messages naming it.
TEST(CInterface, ReadsRulesAndPatternsFromMemory) {
    const std::string rule = read_file(EXAMPLES + "rulekess");
    const std::string image = read_file(EXAMPLES + "13-2.img");
    // The fields are name, text and length. The length is needed as the text is taken by size, and
    // the name stands in for the path in messages and in saved headers.
    kessarin_source rule_text = {"rulekess", rule.data(), rule.size()};
    kessarin_error error;
    open_space from_memory(kessarin_open(200, 200, &rule_text, &error));
    open_space from_files(open_file_rule(200, 200, EXAMPLES + "rulekess"));
    ASSERT_NE(from_memory.space, nullptr) << error.message;
    kessarin_source image_text = {"13-2.img", image.data(), image.size()};
    ASSERT_EQ(kessarin_place(from_memory.space, &image_text, 1), KESSARIN_OK) << kessarin_last_error(from_memory.space);
    ASSERT_EQ(place_list(from_files.space, EXAMPLES + "13-2.img"), KESSARIN_OK);
    ASSERT_EQ(kessarin_step(from_memory.space, 50, 1), KESSARIN_OK);
    ASSERT_EQ(kessarin_step(from_files.space, 50, 1), KESSARIN_OK);
    // The RLE header carries the rule's name, so this also checks that the source named "rulekess"
    // and the full path ending in rulekess yield the same one.
    EXPECT_EQ(save_text(from_memory.space, 1), save_text(from_files.space, 1));

    const std::string bad = "x = 2, y = 1\nAZ!\n";
    kessarin_source bad_rle = {"patterns/bad.rle", bad.data(), bad.size()};
    EXPECT_EQ(kessarin_place(from_memory.space, &bad_rle, 1), KESSARIN_BAD_CONTENT);
    EXPECT_STREQ(kessarin_last_error(from_memory.space), "RLE file \"patterns/bad.rle\", line 2: \"Z\" is no state.\n");
}

// A failure of each kind: the status, the programs' message, and the
// space as it was.
TEST(CInterface, ReportsFailuresAsValuesAndLeavesTheSpaceAsItWas) {
    scratch_folder work;
    kessarin_error error;
    // Kept in variables because the sources below point into these strings; a temporary from
    // work.file would be gone before kessarin_open reads it.
    const std::string none = work.file("none"), twice_name = work.file("twice"), rule_name = EXAMPLES + "rulekess";
    kessarin_source missing = file_source(none);
    // A failed open has no handle to ask for a message, so status and text come back in the
    // caller's kessarin_error.
    EXPECT_EQ(kessarin_open(10, 10, &missing, &error), nullptr);
    EXPECT_EQ(error.status, KESSARIN_FILE_ERROR);
    EXPECT_EQ(std::string(error.message), "Rule file \"" + work.file("none") + "\" cannot be opened.\n");
    kessarin_source rule = file_source(rule_name);
    EXPECT_EQ(kessarin_open(0, 10, &rule, &error), nullptr);
    EXPECT_EQ(error.status, KESSARIN_BAD_ARGUMENT);
    // 10^10 cells do not fit a 32-bit count. The size must be reported as a lack of memory, and
    // must not wrap round to a small space that opens.
    EXPECT_EQ(kessarin_open(100000, 100000, &rule, &error), nullptr);
    EXPECT_EQ(error.status, KESSARIN_NO_MEMORY);
    EXPECT_STREQ(error.message, "Not enough memory for a space of 100000 x 100000 cells.\n");
    // The first five digits are the situation and the sixth its result: 01234 gives 0 on the first
    // line and 8 on the second.
    write_file(work.file("twice"), "012340\n012348\n");
    kessarin_source twice = file_source(twice_name);
    EXPECT_EQ(kessarin_open(10, 10, &twice, &error), nullptr);
    EXPECT_EQ(error.status, KESSARIN_BAD_CONTENT);
    EXPECT_STREQ(error.message, "Situation 01234 is being defined twice!\n");

    // A pattern that fails leaves the cells, the generation and the next
    // step as they were.
    open_space handle(open_file_rule(200, 200, EXAMPLES + "rulekess"));
    // Goes through the same placing and steps as handle but none of the failing calls, so it shows
    // what handle should still hold after them.
    open_space twin(open_file_rule(200, 200, EXAMPLES + "rulekess"));
    kessarin_space* space = handle.space;
    ASSERT_EQ(place_list(space, EXAMPLES + "13-2.img"), KESSARIN_OK);
    ASSERT_EQ(place_list(twin.space, EXAMPLES + "13-2.img"), KESSARIN_OK);
    ASSERT_EQ(kessarin_step(space, 10, 1), KESSARIN_OK);
    ASSERT_EQ(kessarin_step(twin.space, 10, 1), KESSARIN_OK);
    const int64_t changed = kessarin_changed(twin.space);
    const std::string before = save_text(space, 1);
    // 201 cells are one more than the space is wide. In tall.rle the body has a single cell, so it
    // is the height declared in the header, 300 against 200, that makes it stick out.
    write_file(work.file("wide.img"), std::string(201, '1') + "\n");
    write_file(work.file("illegal.img"), "12\n3x\n");
    write_file(work.file("tall.rle"), "x = 1, y = 300\nA!\n");
    struct failure {
        std::string list;
        kessarin_status status;
        std::string message;
    };
    // The first list begins with a good pattern and ends with a missing file, so it shows that the
    // good one is not left behind in the cells. The five names of the last list do not exist
    // either, yet the answer is about their number: the count is checked before a file is opened.
    const failure failures[] = {
        {EXAMPLES + "parity/pattern.img," + work.file("absent.img"), KESSARIN_FILE_ERROR,
         "Image file \"" + work.file("absent.img") + "\" cannot be opened.\n"},
        {work.file("absent.rle"), KESSARIN_FILE_ERROR, "RLE file \"" + work.file("absent.rle") + "\" cannot be opened.\n"},
        {work.file("wide.img"), KESSARIN_BAD_ARGUMENT,
         "Image file \"" + work.file("wide.img") + "\" sticks out from the space.\n"},
        {work.file("tall.rle"), KESSARIN_BAD_ARGUMENT,
         "Image file \"" + work.file("tall.rle") + "\" sticks out from the space.\n"},
        {work.file("illegal.img"), KESSARIN_BAD_CONTENT, "Illegal state appeared in \"" + work.file("illegal.img") + "\".\n"},
        {"a,b,c,d,e", KESSARIN_BAD_ARGUMENT, "Too many image files.\n"},
    };
    for (const failure& f : failures) {
        EXPECT_EQ(place_list(space, f.list), f.status) << f.list;
        // Has to come before save_text: a call that succeeds empties the message, as the last
        // check of the loop confirms.
        EXPECT_EQ(kessarin_last_error(space), f.message);
        EXPECT_EQ(save_text(space, 1), before) << f.list;
        EXPECT_STREQ(kessarin_last_error(space), "");
    }
    EXPECT_EQ(kessarin_changed(space), changed);
    EXPECT_EQ(kessarin_generation(space), 10);
    // Equal cells alone would not reveal damage to what the handle keeps for its next step, so
    // both are stepped on and compared again.
    ASSERT_EQ(kessarin_step(space, 5, 2), KESSARIN_OK);
    ASSERT_EQ(kessarin_step(twin.space, 5, 2), KESSARIN_OK);
    EXPECT_EQ(save_text(space, 1), save_text(twin.space, 1));

    // Arguments out of range.
    EXPECT_EQ(kessarin_step(space, -1, 0), KESSARIN_BAD_ARGUMENT);
    EXPECT_EQ(kessarin_step(space, 1, -1), KESSARIN_BAD_ARGUMENT);
    EXPECT_EQ(kessarin_random_fill(space, 1.5, 0, 0, 1), KESSARIN_BAD_ARGUMENT);
    // 201 is one more than the width of 200. In the next call one side is 0 and the other 10: two
    // zeros stand for the whole space, a single zero is refused.
    EXPECT_EQ(kessarin_random_fill(space, 0.5, 201, 10, 1), KESSARIN_BAD_ARGUMENT);
    EXPECT_EQ(kessarin_random_fill(space, 0.5, 0, 10, 1), KESSARIN_BAD_ARGUMENT);
    // 100 bytes where the space has 40000 cells. The sizes passed along let the library refuse
    // instead of writing past the buffer.
    std::vector<uint8_t> small(100);
    EXPECT_EQ(kessarin_read_cells(space, small.data(), small.size()), KESSARIN_BAD_ARGUMENT);
    EXPECT_EQ(kessarin_ring_marks(space, small.data(), small.size()), KESSARIN_BAD_ARGUMENT);
    EXPECT_EQ(kessarin_set_generation(space, -1), KESSARIN_BAD_ARGUMENT);
    EXPECT_EQ(save_text(space, 1), save_text(twin.space, 1));

    // A file that cannot be written: the status and the writer's message.
    EXPECT_EQ(kessarin_save(space, (work.file("no/such/folder") + "/a.img").c_str()), KESSARIN_FILE_ERROR);
    // Looks for the path alone, leaving the rest of the wording open.
    EXPECT_NE(std::string(kessarin_last_error(space)).find("no/such/folder/a.img"), std::string::npos)
        << kessarin_last_error(space);
}

// Cells written in place are what the next step starts from; a cell
// outside 0 to 8 is refused with the cells left as written.
TEST(CInterface, StepsFromEditedCellsAndRefusesAStateAbove8) {
    // The same cells reach two handles by different ways: edited has already computed 3
    // generations and is changed in place, written is new and gets them through
    // kessarin_write_cells. If edited kept anything it remembered about its old cells, the two
    // would drift apart.
    open_space edited(open_file_rule(120, 80, EXAMPLES + "rulekess"));
    open_space written(open_file_rule(120, 80, EXAMPLES + "rulekess"));
    ASSERT_EQ(kessarin_random_fill(edited.space, 0.2, 0, 0, 5), KESSARIN_OK);
    ASSERT_EQ(kessarin_step(edited.space, 3, 1), KESSARIN_OK);
    std::vector<uint8_t> cells(120 * 80);
    ASSERT_EQ(kessarin_read_cells(edited.space, cells.data(), cells.size()), KESSARIN_OK);
    // Adding 3 modulo 9 changes the state and keeps it within 0 to 8; a 7 becomes 10 % 9 = 1.
    for (size_t i = 0; i < cells.size(); i += 7) cells[i] = static_cast<uint8_t>((cells[i] + 3) % 9);
    uint8_t* in_place = kessarin_edit_cells(edited.space);
    std::copy(cells.begin(), cells.end(), in_place);
    ASSERT_EQ(kessarin_write_cells(written.space, cells.data(), cells.size()), KESSARIN_OK);
    // The counts are asked for before any step, so they must come from the cells as edited and not
    // from the last generation computed.
    int64_t counts[KESSARIN_STATES], written_counts[KESSARIN_STATES];
    ASSERT_EQ(kessarin_counts(edited.space, counts), KESSARIN_OK);
    ASSERT_EQ(kessarin_counts(written.space, written_counts), KESSARIN_OK);
    EXPECT_EQ(std::vector<int64_t>(counts, counts + 9), std::vector<int64_t>(written_counts, written_counts + 9));
    ASSERT_EQ(kessarin_step(edited.space, 20, 2), KESSARIN_OK);
    ASSERT_EQ(kessarin_step(written.space, 20, 1), KESSARIN_OK);
    EXPECT_EQ(save_text(edited.space, 0), save_text(written.space, 0));
    EXPECT_EQ(kessarin_changed(edited.space), kessarin_changed(written.space));

    // A 9 written in place: the step fails, nothing moves, the 9 stays.
    const std::string before = save_text(edited.space, 0);
    // Row 5, column 17 of a space 120 wide. The message names the column first: "Cell 17, 5".
    kessarin_edit_cells(edited.space)[120 * 5 + 17] = 9;
    EXPECT_EQ(kessarin_step(edited.space, 1, 0), KESSARIN_BAD_ARGUMENT);
    EXPECT_STREQ(kessarin_last_error(edited.space), "Cell 17, 5 holds 9, which is no state 0 to 8.\n");
    // 3 generations before the edit and 20 after it; the refused step adds none.
    EXPECT_EQ(kessarin_generation(edited.space), 23);
    EXPECT_EQ(kessarin_cells(edited.space)[120 * 5 + 17], 9);
    // A text row has 121 characters, the 120 cells and the line end, so cell 5 * 120 + 17 = 617
    // stands at 5 * 121 + 17 = 622. A blank there means state 0.
    kessarin_edit_cells(edited.space)[120 * 5 + 17] = static_cast<uint8_t>(before[5 * 121 + 17] == ' ' ? 0 : before[5 * 121 + 17] - '0');
    ASSERT_EQ(kessarin_step(edited.space, 1, 0), KESSARIN_OK);
    ASSERT_EQ(kessarin_step(written.space, 1, 0), KESSARIN_OK);
    EXPECT_EQ(save_text(edited.space, 0), save_text(written.space, 0));

    // The vector still holds the edited cells of generation 3, while written has moved 21
    // generations on. A copy begun before the check would therefore show in the saved text, not
    // just at cell 3.
    cells[3] = 9;
    const std::string kept = save_text(written.space, 0);
    EXPECT_EQ(kessarin_write_cells(written.space, cells.data(), cells.size()), KESSARIN_BAD_ARGUMENT);
    EXPECT_EQ(save_text(written.space, 0), kept);
}

// The ring marks, groups and census agree with one another, and the step
// gives the same cells on every thread count.
TEST(CInterface, RingsAndCensusAgreeOnEveryThreadCount) {
    // Filled by the first pass, on 1 thread, and compared with in the later ones.
    std::string reference;
    for (int32_t threads : {1, 4, 0, 2}) {
        open_space handle(open_file_rule(300, 300, EXAMPLES + "rulekess"));
        kessarin_space* space = handle.space;
        ASSERT_EQ(place_list(space, EXAMPLES + "13-2.img," + EXAMPLES + "13-2.img"), KESSARIN_OK);
        ASSERT_EQ(kessarin_step(space, 40, threads), KESSARIN_OK);
        // A second call with another thread count makes the handle change its team between two
        // calls; 40 + 40 generations are computed in each pass.
        ASSERT_EQ(kessarin_step(space, 40, threads == 0 ? 3 : 0), KESSARIN_OK);  // another team
        std::vector<uint8_t> marks(300 * 300);
        ASSERT_EQ(kessarin_ring_marks(space, marks.data(), marks.size()), KESSARIN_OK);
        int64_t groups = 0, cells = 0;
        ASSERT_EQ(kessarin_rings(space, &groups, &cells), KESSARIN_OK);
        int64_t marked = 0;
        // The sum of the marks equals the number of marked cells because a mark is 0 or 1.
        for (uint8_t mark : marks) marked += mark;
        EXPECT_EQ(cells, marked);
        // Guards against agreement on nothing: with no rings the sums below would match trivially.
        EXPECT_GT(groups, 1);
        size_t entries = 0;
        // Null arrays of capacity 0 just ask for the number of entries; the second call then fills
        // arrays of that length.
        ASSERT_EQ(kessarin_census(space, nullptr, nullptr, 0, &entries), KESSARIN_OK);
        std::vector<int64_t> sizes(entries), counts(entries);
        ASSERT_EQ(kessarin_census(space, sizes.data(), counts.data(), entries, &entries), KESSARIN_OK);
        int64_t census_groups = 0, census_cells = 0;
        for (size_t i = 0; i < entries; ++i) {
            if (i > 0) {
                // Strictly rising sizes also rule out the same size being listed twice.
                EXPECT_LT(sizes[i - 1], sizes[i]);
            }
            census_groups += counts[i];
            // An entry stands for counts[i] groups of sizes[i] cells. Two groups of 8 and one of
            // 12 would make 3 groups and 2 * 8 + 12 = 28 cells.
            census_cells += counts[i] * sizes[i];
        }
        EXPECT_EQ(census_groups, groups);
        EXPECT_EQ(census_cells, cells);
        if (reference.empty()) reference = save_text(space, 1);
        EXPECT_EQ(save_text(space, 1), reference) << threads << " threads";
    }
}

// An RLE file read into bytes: its size, its cells, its rule name.
TEST(CInterface, ReadsAnRleFileIntoBytes) {
    open_space handle(open_file_rule(90, 70, EXAMPLES + "rulekess"));
    ASSERT_EQ(kessarin_random_fill(handle.space, 0.5, 30, 20, 3), KESSARIN_OK);
    const std::string saved = save_text(handle.space, 1);
    kessarin_source source = {"saved.rle", saved.data(), saved.size()};
    uint8_t* cells = nullptr;
    int32_t width = 0, height = 0;
    char* rule_name = nullptr;
    kessarin_error error;
    // On success the cells and the rule name are allocated for the caller, who returns both
    // through kessarin_free.
    ASSERT_EQ(kessarin_read_rle(&source, &cells, &width, &height, &rule_name, &error), KESSARIN_OK) << error.message;
    EXPECT_EQ(width, 90);
    EXPECT_EQ(height, 70);
    // The rule's name followed by the size of the torus, as the save put it in the header.
    EXPECT_STREQ(rule_name, "rulekess:T90,70");
    EXPECT_EQ(std::vector<uint8_t>(cells, cells + 90 * 70),
              std::vector<uint8_t>(kessarin_cells(handle.space), kessarin_cells(handle.space) + 90 * 70));
    kessarin_free(cells);
    kessarin_free(rule_name);

    // A run of four cells in a row of three: the reader has to notice the overrun before storing
    // it.
    const std::string bad = "x = 3, y = 1\n4A!\n";
    kessarin_source bad_source = {"bad.rle", bad.data(), bad.size()};
    EXPECT_EQ(kessarin_read_rle(&bad_source, &cells, &width, &height, &rule_name, &error), KESSARIN_BAD_CONTENT);
    // The pointer still held the address freed above, so null here proves that the failed call
    // reset it. A caller who frees after a failure then does not free twice.
    EXPECT_EQ(cells, nullptr);
    EXPECT_STREQ(error.message, "RLE file \"bad.rle\", line 2: row 1 is longer than x = 3.\n");
}

// Opens and closes, successful and failed, many times over: under the
// sanitizer build nothing may be lost.
TEST(CInterface, OpensAndClosesManyTimes) {
    scratch_folder work;
    write_file(work.file("twice"), "012340\n012348\n");
    write_file(work.file("bad.rle"), "x = 2, y = 2\nAAA!\n");
    write_file(work.file("wide.img"), std::string(300, '1') + "\n");
    const std::string rules[] = {EXAMPLES + "rulekess", work.file("twice"), work.file("none")};
    // Every kind of failure in turn, a thousand handles: under the leak
    // checker (make test-sanitize) nothing of them may be left.
    const std::string patterns[] = {EXAMPLES + "parity/pattern.img", work.file("bad.rle"), work.file("wide.img"),
                                    "a,b,c,d,e", work.file("absent.img")};
    const kessarin_status placed[] = {KESSARIN_OK, KESSARIN_BAD_CONTENT, KESSARIN_BAD_ARGUMENT, KESSARIN_BAD_ARGUMENT,
                                      KESSARIN_FILE_ERROR};
    for (int i = 0; i < 1000; ++i) {
        kessarin_error error;
        // i % 4 picks the rule: 0 and 3 the good one, 1 the doubled situation, 2 the missing file.
        // With i % 5 for the pattern and i % 11 for the size, the combinations repeat after 4 * 5
        // * 11 = 220 turns, so a thousand turns go through them more than four times.
        kessarin_source source = file_source(rules[i % 4 < 3 ? i % 4 : 0]);
        const int32_t width = i % 11 == 10 ? 100000 : 64 + i % 50;  // now and then too large for memory
        kessarin_space* space = kessarin_open(width, i % 11 == 10 ? 100000 : 48, &source, &error);
        if (i % 4 == 1 || i % 4 == 2 || i % 11 == 10) {
            EXPECT_EQ(space, nullptr);
            EXPECT_NE(error.status, KESSARIN_OK);
            continue;
        }
        ASSERT_NE(space, nullptr) << error.message;
        // The two arrays run in parallel. Ordinary widths go from 64 to 113, so the image of 300
        // cells sticks out of any of them. The step after it must succeed even when the pattern
        // was refused.
        EXPECT_EQ(place_list(space, patterns[i % 5]), placed[i % 5]) << patterns[i % 5];
        EXPECT_EQ(kessarin_step(space, 3, i % 3), KESSARIN_OK);
        kessarin_close(space);
    }
    kessarin_close(nullptr);
}

// Handles on different threads at once: each gets its own cells and its
// own messages, as if it ran alone.
TEST(CInterface, HandlesOnDifferentThreadsKeepToThemselves) {
    scratch_folder work;
    constexpr int THREADS = 4;
    // The text a handle gives with nothing running beside it: 60 generations, as many as the 20
    // rounds of 3 below.
    std::string alone;
    {
        open_space handle(open_file_rule(160, 120, EXAMPLES + "rulekess"));
        ASSERT_EQ(kessarin_random_fill(handle.space, 0.4, 0, 0, 11), KESSARIN_OK);
        ASSERT_EQ(kessarin_step(handle.space, 60, 1), KESSARIN_OK);
        alone = save_text(handle.space, 1);
    }
    // Sized before the threads start, so that a thread writes to its own element and the vectors
    // do not move; no lock is needed for that.
    std::vector<std::string> saved(THREADS), messages(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        // t is captured by value because the loop goes on changing it. The rest is captured by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            // A different file name for each thread, so that a message that strayed in from
            // another handle would be recognised.
            const std::string missing = work.file("missing" + std::to_string(t) + ".img");
            open_space handle(open_file_rule(160, 120, EXAMPLES + "rulekess"));
            kessarin_source source = file_source(missing);
            kessarin_random_fill(handle.space, 0.4, 0, 0, 11);
            for (int round = 0; round < 20; ++round) {
                // Meant to fail: it produces a message between the steps and must leave the cells
                // alone, or the result would differ from the run alone. The message is fetched
                // before the next call can replace it.
                kessarin_place(handle.space, &source, 1);
                messages[t] += kessarin_last_error(handle.space);
                kessarin_step(handle.space, 3, 2);
            }
            saved[t] = save_text(handle.space, 1);
        });
    }
    // The results are read after the joins, when no thread writes them any more.
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < THREADS; ++t) {
        std::string expected;
        for (int round = 0; round < 20; ++round) {
            expected += "Image file \"" + work.file("missing" + std::to_string(t) + ".img") + "\" cannot be opened.\n";
        }
        EXPECT_EQ(messages[t], expected);
        EXPECT_EQ(saved[t], alone) << "thread " << t;
    }
}

}  // namespace
