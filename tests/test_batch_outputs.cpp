// What the batch tool writes, checked against what other code says: the
// CSV against counts made from its own saved images, those images against
// the interactive program's save of the same generation (memory driver),
// pictures against the images, the plot as a PNG; failed output files that
// end the run with status 1 and leave no partial file.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "images/state_colors.h"
#include "support/batch_runs.h"
#include "support/screen.h"

namespace {

using state_counts = std::array<int64_t, 9>;

// The states of a saved image file counted from its characters.
state_counts count_saved_states(const std::string& image) {
    state_counts counts{};
    for (char c : image) {
        if (c == '\n') continue;
        counts[c == ' ' ? 0 : static_cast<size_t>(c - '0')]++;
    }
    return counts;
}

// The cells where two saved images differ.
int64_t count_differences(const std::string& a, const std::string& b) {
    int64_t differences = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) differences += a[i] != b[i];
    return differences;
}

// One CSV row split on its commas.
std::vector<int64_t> read_row(const std::string& line) {
    std::vector<int64_t> values;
    std::stringstream stream(line);
    for (std::string field; std::getline(stream, field, ',');) values.push_back(std::stoll(field));
    return values;
}

std::string sample_name(const char* format, int64_t generation) {
    char name[64];
    std::snprintf(name, sizeof name, format, static_cast<long long>(generation));
    return name;
}

struct stats_case {
    const char* what;
    std::vector<std::string> args;
    size_t samples;
};

TEST(BatchOutputs, StatisticsAgreeWithCountsOfTheSavedImages) {
    const stats_case cases[] = {
        {"the default pair", {"-r", example_file("rulekess"), "-i", example_file("13-2.img"), "-n", "40"}, 41},
        {"a soup in an odd space", {"-r", example_file("rulekess"), "--random", "0.45", "--seed", "9",
                                    "-s", "61x37", "-n", "30"}, 31},
        {"fountains from time 5", {"-r", example_file("fountains/rules"), "-i", example_file("fountains/pattern.img"),
                                   "-b", "5", "-n", "30"}, 31},
    };
    for (const auto& c : cases) {
        scratch_folder folder;
        std::vector<std::string> args = c.args;
        for (const char* option : {"--stats", "s.csv", "--save", "g%d.img", "-q"}) args.push_back(option);
        program_result result = run_batch_tool(args, folder.path);
        ASSERT_EQ(result.exit_status, 0) << c.what << "\n" << result.error;
        EXPECT_EQ(result.error, "") << c.what;
        std::vector<std::string> lines = split_lines(read_file(folder.file("s.csv")));
        ASSERT_EQ(lines.size(), c.samples + 1) << c.what;
        std::string before;
        int64_t rows_with_changes = 0;
        for (size_t i = 1; i < lines.size(); ++i) {
            std::vector<int64_t> row = read_row(lines[i]);
            ASSERT_EQ(row.size(), 11u) << c.what << ": " << lines[i];
            std::string image = read_file(folder.file(sample_name("g%lld.img", row[0])));
            ASSERT_FALSE(image.empty()) << c.what << ": no image of " << row[0];
            state_counts counts = count_saved_states(image);
            for (size_t s = 0; s < counts.size(); ++s) EXPECT_EQ(row[2 + s], counts[s]) << c.what << " " << lines[i];
            EXPECT_EQ(row[1], i == 1 ? 0 : count_differences(before, image)) << c.what << " " << lines[i];
            rows_with_changes += row[1] > 0;
            before = image;
        }
        EXPECT_GT(rows_with_changes, 0) << c.what << ": a fixture where nothing changes shows nothing";
    }
}

// Rows of a run sampled every K generations are the rows of those
// generations in a run sampled every generation (which the test above
// checks against images), the last generation included.
TEST(BatchOutputs, SparseSamplesAreTheRowsOfEveryGeneration) {
    scratch_folder folder;
    const std::vector<std::string> common = {"-r", example_file("rulekess"), "--random", "0.5", "--seed", "4",
                                             "-s", "70x33", "-n", "23", "--rings", "--stats", "-"};
    std::vector<std::string> every = common;
    program_result all = run_batch_tool(every, folder.path);
    ASSERT_EQ(all.exit_status, 0) << all.error;
    std::vector<std::string> all_lines = split_lines(all.output);
    ASSERT_EQ(all_lines.size(), 25u);
    for (int k : {2, 5, 23, 40}) {
        std::vector<std::string> sparse = common;
        sparse.push_back("--every");
        sparse.push_back(std::to_string(k));
        program_result result = run_batch_tool(sparse, folder.path);
        ASSERT_EQ(result.exit_status, 0) << result.error;
        std::vector<std::string> expected = {all_lines[0]};
        for (int g = 0; g <= 23; ++g) {
            if (g % k == 0 || g == 23) expected.push_back(all_lines[static_cast<size_t>(g) + 1]);
        }
        EXPECT_EQ(split_lines(result.output), expected) << "--every " << k;
    }
    // Without an output option, the last row alone, counted the same.
    std::vector<std::string> bare(common.begin(), common.end() - 2);
    program_result last = run_batch_tool(bare, folder.path);
    EXPECT_EQ(split_lines(last.output), (std::vector<std::string>{all_lines[0], all_lines[24]}));
}

struct interactive_case {
    const char* what;
    std::string rule;
    std::string images;
    int32_t width, height;
    int generations;
};

// The interactive program's save after a number of single steps on the
// memory driver, and the batch tool's image of that generation.
TEST(BatchOutputs, ImageOfGenerationNIsTheInteractiveSaveOfIt) {
    const interactive_case cases[] = {
        {"the default pair", example_file("rulekess"), example_file("13-2.img"), 200, 200, 37},
        {"three images at the quarter centres", example_file("parity/rules"),
         example_file("parity/pattern.img") + "," + example_file("parity/pattern.img") + "," +
             example_file("fountains/pattern.img"),
         123, 91, 9},
        {"generation 0 is the placed image", example_file("fountains/rules"), example_file("fountains/pattern.img"),
         150, 100, 0},
    };
    for (const auto& c : cases) {
        scratch_folder folder;
        std::string events;
        for (int i = 0; i < c.generations; ++i) events += "left\n";
        write_file(folder.file("events"), events + "key s\nend\n");
        program_result interactive = run_kessarin(
            {"-rule", c.rule, "-image", c.images, "-space", std::to_string(c.width), std::to_string(c.height),
             "-pixel", "1"},
            "interactive.img\nk", {{"GRX20DRV", "memory"}, {"GRX20EVENTS", "events"}}, folder.path);
        ASSERT_EQ(interactive.exit_status, 0) << c.what << "\n" << interactive.error;
        program_result batch = run_batch_tool({"-r", c.rule, "-i", c.images, "-s",
                                               std::to_string(c.width) + "x" + std::to_string(c.height), "-n",
                                               std::to_string(c.generations), "--every", "1000", "--save",
                                               "batch%d.img"},
                                              folder.path);
        ASSERT_EQ(batch.exit_status, 0) << c.what << "\n" << batch.error;
        std::string expected = read_file(folder.file("interactive.img"));
        ASSERT_EQ(expected.size(), static_cast<size_t>((c.width + 1) * c.height)) << c.what;
        EXPECT_EQ(read_file(folder.file("batch" + std::to_string(c.generations) + ".img")), expected) << c.what;
    }
}

TEST(BatchOutputs, SamplesBeyond32BitGenerationsAreNamedAndCountedIn64Bits) {
    scratch_folder folder;
    program_result result = run_batch_tool({"-r", example_file("rulekess"), "-i", example_file("13-2.img"), "-b",
                                            "2147483646", "-n", "3", "--save", "g%012d.img", "--stats", "-"},
                                           folder.path);
    ASSERT_EQ(result.exit_status, 0) << result.error;
    EXPECT_EQ(folder.list(), (std::vector<std::string>{"g002147483646.img", "g002147483647.img",
                                                       "g002147483648.img", "g002147483649.img"}));
    std::vector<std::string> lines = split_lines(result.output);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[4].substr(0, 11), "2147483649,");
}

// Every block of a picture has the colour of its cell in the saved image.
TEST(BatchOutputs, PicturesShowEveryCellInTheWindowsColours) {
    scratch_folder folder;
    const int cell = 3;
    program_result result = run_batch_tool({"-r", example_file("rulekess"), "--random", "0.6", "-s", "23x17", "-n",
                                            "4", "--every", "2", "--save", "g%d.img", "--png", "p%d.png", "--cell",
                                            std::to_string(cell)},
                                           folder.path);
    ASSERT_EQ(result.exit_status, 0) << result.error;
    for (int generation : {0, 2, 4}) {
        screen_image picture = read_screen_shot(folder.file("p" + std::to_string(generation) + ".png"));
        ASSERT_EQ(picture.width, 23 * cell);
        ASSERT_EQ(picture.height, 17 * cell);
        std::vector<std::string> rows = split_lines(read_file(folder.file("g" + std::to_string(generation) + ".img")));
        ASSERT_EQ(rows.size(), 17u);
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                char c = rows[static_cast<size_t>(y / cell)][static_cast<size_t>(x / cell)];
                const int* rgb = STATE_RGB[c == ' ' ? 0 : c - '0'];
                uint32_t expected = static_cast<uint32_t>(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
                ASSERT_EQ(pixel_at(picture, x, y), expected) << "generation " << generation << " at " << x << "," << y;
            }
        }
    }
}

TEST(BatchOutputs, PlotIsAPngPictureWithNothingElseLeft) {
    for (const char* rings : {"", "--rings"}) {
        scratch_folder folder;
        std::vector<std::string> args = {"-r", example_file("rulekess"), "-i", example_file("13-2.img"), "-n",
                                         "150", "--plot", "plot.png"};
        if (*rings) args.push_back(rings);
        program_result result = run_batch_tool(args, folder.path);
        ASSERT_EQ(result.exit_status, 0) << result.error;
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(result.output, "") << "an output option was given";
        EXPECT_EQ(folder.list(), std::vector<std::string>{"plot.png"});
        screen_image plot = read_screen_shot(folder.file("plot.png"));
        EXPECT_GE(plot.width, 640);
        EXPECT_GE(plot.height, 400);
        // The dark background: the white and yellow lines show on it.
        int64_t dark = 0;
        for (uint32_t pixel : plot.rgb) dark += ((pixel >> 16) & 0xff) < 64 && ((pixel >> 8) & 0xff) < 64;
        EXPECT_GT(dark, static_cast<int64_t>(plot.rgb.size()) / 2);
    }
}

struct failure_case {
    const char* what;
    std::vector<std::string> args;
    const char* in_the_way;  // a folder made where a file should go, or ""
    std::string error;       // the whole of standard error
    std::vector<std::string> left;  // what the folder holds afterwards
    std::string limit = "";         // a prlimit option the run is made under, or none
    std::string generations = "";   // -n, when not the default of the case
};

// A name of 250 bytes and the pattern of names with that part: at
// generation 10 the part is 256 bytes, one more than a folder holds.
const std::string PART_OF_250(250, 'a');

TEST(BatchOutputs, AFileThatCannotBeWrittenEndsTheRunAndLeavesNoPartialFile) {
    const failure_case cases[] = {
        {"a missing folder of --save", {"--save", "missing/g%d.img", "--stats", "s.csv"}, "",
         "Folder \"missing\" of \"missing/g%d.img\" does not exist.\n", {}},
        {"a missing folder of --png", {"--png", "a/b/p%03d.png"}, "",
         "Folder \"a/b\" of \"a/b/p%03d.png\" does not exist.\n", {}},
        {"a missing folder of --plot", {"--plot", "none/plot.png", "--save", "g%d.img"}, "",
         "Folder \"none\" of \"none/plot.png\" does not exist.\n", {}},
        {"a missing folder of --stats", {"--stats", "none/s.csv"}, "",
         "File \"none/s.csv\" cannot be opened: No such file or directory.\n", {}},
        {"a folder in the way of a later image", {"--save", "g%d.img", "--stats", "s.csv"}, "g3.img",
         "Image file \"g3.img\" cannot be opened.\n", {"g0.img", "g1.img", "g2.img", "g3.img"}},
        {"a folder in the way of a picture", {"--png", "p%d.png", "--stats", "s.csv", "--every", "2"}, "p4.png",
         "File \"p4.png\" cannot be opened: Is a directory.\n", {"p0.png", "p2.png", "p4.png"}},
        {"a folder in the way of the statistics", {"--stats", "s.csv"}, "s.csv",
         "File \"s.csv\" cannot be opened: Is a directory.\n", {"s.csv"}},
        {"a folder in the way of the plot", {"--plot", "plot.png", "--stats", "s.csv"}, "plot.png",
         "File \"plot.png\" cannot be opened: Is a directory.\n", {"plot.png", "s.csv"}},
        {"statistics beyond the file size limit", {"--stats", "s.csv"}, "",
         "File \"s.csv\" cannot be written: File too large.\n", {}, "--fsize=20000"},
        {"a picture beyond the file size limit", {"--png", "p%d.png", "--cell", "9", "--every", "5000"}, "",
         "File \"p0.png\" cannot be written: File too large.\n", {}, "--fsize=20000"},
        {"the plot beyond the file size limit", {"--plot", "plot.png"}, "",
         "File \"plot.png\" cannot be written: File too large.\n", {}, "--fsize=20000"},
        {"statistics written during the run beyond the file size limit", {"--stats", "s.csv"}, "",
         "File \"s.csv\" cannot be written: File too large.\n", {}, "--fsize=300000", "20000"},
        {"a --save name with a part too long at a later sample", {"--save", PART_OF_250 + "%d.img"}, "",
         "File name \"" + PART_OF_250 + "12.img\" cannot be formed: its part \"" + PART_OF_250 +
             "12.img\" is longer than 255 bytes.\n",
         {}, "", "12"},
        {"a --png name with a part too long at a later sample", {"--png", "p/" + PART_OF_250 + "%d.png"}, "p",
         "File name \"p/" + PART_OF_250 + "10.png\" cannot be formed: its part \"" + PART_OF_250 +
             "10.png\" is longer than 255 bytes.\n",
         {"p"}, "", "10"},
    };
    for (const auto& c : cases) {
        scratch_folder folder;
        if (*c.in_the_way) std::filesystem::create_directory(folder.file(c.in_the_way));
        std::string generations = !c.generations.empty() ? c.generations : c.limit.empty() ? "6" : "3000";
        std::vector<std::string> args = {"-r", example_file("rulekess"), "-i", example_file("13-2.img"), "-n",
                                         generations};
        args.insert(args.end(), c.args.begin(), c.args.end());
        program_result result;
        if (c.limit.empty()) {
            result = run_batch_tool(args, folder.path);
        } else {
            // A limit on the size of files stands in for a full disk.
            args.insert(args.begin(), KESSARIN_BATCH_BINARY);
            args.insert(args.begin(), c.limit);
            result = run_binary("/usr/bin/prlimit", args, "", get_batch_environment(), folder.path);
        }
        EXPECT_EQ(result.exit_status, 1) << c.what;
        EXPECT_EQ(result.error, c.error) << c.what;
        EXPECT_EQ(result.output, "") << c.what;
        EXPECT_EQ(folder.list(), c.left) << c.what;
    }
}

// A statistics or census file whose name stands for something other than
// a regular file (a FIFO here; /dev/null for a user) is refused before the
// run, as every other output is: the rows gathered beside it must never be
// renamed over it, which would put a plain file in place of the device.
TEST(BatchOutputs, StatisticsNamedByAFifoAreRefusedAndTheFifoKept) {
    for (const char* option : {"--stats", "--census"}) {
        scratch_folder folder;
        ASSERT_EQ(mkfifo(folder.file("s.csv").c_str(), 0644), 0);
        program_result result = run_batch_tool(
            {"-r", example_file("rulekess"), "-i", example_file("13-2.img"), "-n", "3", "--rings", option, "s.csv"},
            folder.path);
        EXPECT_EQ(result.exit_status, 1) << option;
        EXPECT_EQ(result.error, "File \"s.csv\" cannot be opened: not a regular file.\n") << option;
        struct stat status {};
        ASSERT_EQ(lstat(folder.file("s.csv").c_str(), &status), 0) << option;
        EXPECT_TRUE(S_ISFIFO(status.st_mode)) << option;
        EXPECT_EQ(folder.list(), std::vector<std::string>{"s.csv"}) << option;
    }
}

// Makes the folders of path (relative, each part at most 255 bytes) in
// folder one at a time, as a whole path may be longer than the system
// takes in one call.
void make_deep_folders(const std::string& folder, const std::string& path) {
    int at = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(at, 0);
    for (size_t start = 0; start < path.size();) {
        size_t end = path.find('/', start);
        std::string part = path.substr(start, end - start);
        ASSERT_EQ(mkdirat(at, part.c_str(), 0755), 0) << part.size();
        int next = openat(at, part.c_str(), O_RDONLY | O_DIRECTORY);
        close(at);
        ASSERT_GE(next, 0);
        at = next;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    close(at);
}

// A pattern whose names pass the longest path at a later sample is refused
// before the first sample: its names would be cut, and the cut names of
// later samples would overwrite one another.
TEST(BatchOutputs, ANameBeyondTheLongestPathIsRefusedBeforeAnySample) {
    scratch_folder folder;
    std::string folders;
    for (int i = 0; i < 16; ++i) folders += std::string(250, static_cast<char>('f' + i % 2)) + "/";
    make_deep_folders(folder.path, folders.substr(0, folders.size() - 1));
    // 4095 bytes up to generation 9, one more from generation 10 on.
    std::string stem = folders + std::string(4095 - folders.size() - 5, 'x');
    program_result result = run_batch_tool({"-r", example_file("rulekess"), "-i", example_file("13-2.img"), "-n",
                                            "12", "--save", stem + "%d.img"},
                                           folder.path);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.error, "File name \"" + stem + "12.img\" cannot be formed: it is longer than 4095 bytes.\n");
    int at = open(folder.path.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(at, 0);
    for (size_t start = 0; start < folders.size(); start += 251) {
        int next = openat(at, folders.substr(start, 250).c_str(), O_RDONLY | O_DIRECTORY);
        close(at);
        ASSERT_GE(next, 0);
        at = next;
    }
    DIR* last = fdopendir(at);
    ASSERT_NE(last, nullptr);
    int entries = 0;
    while (dirent* entry = readdir(last)) entries += std::string(entry->d_name) != "." && std::string(entry->d_name) != "..";
    closedir(last);
    EXPECT_EQ(entries, 0) << "files were written into the deepest folder";
}

// Another run saving the same image file replaces it between the writer's
// look at the name and its open: the writer looks again and saves, as it
// would have a moment later, instead of giving up. (The statistics are
// renamed into place at the end and never opened under their name.)
TEST(BatchOutputs, ANameReplacedDuringItsOpenIsOpenedAgain) {
    scratch_folder folder;
    write_file(folder.file("g3.img"), "an older image\n");
    write_file(folder.file("other.img"), "another run's image\n");
    std::vector<std::pair<std::string, std::string>> environment = get_batch_environment();
    environment.push_back({"LD_PRELOAD", KESSARIN_REPLACE_ON_OPEN});
    environment.push_back({"KESSARIN_REPLACE_ON_OPEN", "g3.img"});
    environment.push_back({"KESSARIN_REPLACE_WITH", "other.img"});
#ifdef KESSARIN_SANITIZED
    environment.push_back({"ASAN_OPTIONS", "verify_asan_link_order=0"});  // the runtime is not first
#endif
    program_result result = run_binary(KESSARIN_BATCH_BINARY,
                                       {"-r", example_file("rulekess"), "-i", example_file("13-2.img"), "-n", "3",
                                        "--every", "3", "--save", "g%d.img"},
                                       "", environment, folder.path);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(folder.list(), (std::vector<std::string>{"g0.img", "g3.img"}))
        << "the other file was not renamed over g3.img";
    EXPECT_EQ(split_lines(read_file(folder.file("g3.img"))).size(), 200u);
}

// A run stopped by a signal while its statistics and plot are under way:
// no plot and no statistics file are left, whatever the signal, but the
// rows so far, whole, in s.csv.partial.
TEST(BatchOutputs, AnInterruptedRunLeavesOnlyTheWholeRowsSoFar) {
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        scratch_folder folder;
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (chdir(folder.path.c_str()) != 0) _exit(126);
            std::string rule = example_file("rulekess");
            execl(KESSARIN_BATCH_BINARY, KESSARIN_BATCH_BINARY, "-r", rule.c_str(), "--random", "0.5", "-s",
                  "300x300", "-n", "100000000", "--stats", "s.csv", "--plot", "plot.png", nullptr);
            _exit(127);
        }
        usleep(1500000);  // the run is under way, its rows written once a second
        kill(child, signal_number);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << "status " << status;
        EXPECT_EQ(folder.list(), std::vector<std::string>{"s.csv.partial"}) << "signal " << signal_number;
        const std::string rows = read_file(folder.file("s.csv.partial"));
        ASSERT_FALSE(rows.empty()) << "signal " << signal_number;
        EXPECT_EQ(rows.back(), '\n');
        std::vector<std::string> lines = split_lines(rows);
        EXPECT_EQ(lines[0], "generation,changed,state0,state1,state2,state3,state4,state5,state6,state7,state8");
        for (size_t i = 1; i < lines.size(); ++i) {
            EXPECT_EQ(read_row(lines[i]).size(), 11u) << lines[i];
            EXPECT_EQ(read_row(lines[i])[0], static_cast<int64_t>(i - 1));
        }
    }
}

}  // namespace
