// Hostile rule and image files, as people may share them: huge, with huge
// lines, with a million lines, or of binary garbage. Each must end within
// seconds, either with its exact message and status 1 or, where the file is
// valid, in a normal run ended by the event script's "end" with status 0.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/program_folder.h"

namespace {

constexpr size_t MEGABYTE = 1024 * 1024;

// Deterministic bytes that look like nothing: a linear congruential
// sequence (the constants of Knuth's MMIX), its top byte each step.
std::string make_garbage(size_t size, uint64_t seed) {
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        byte = static_cast<char>(seed >> 56);
    }
    return bytes;
}

// The same garbage as one line that holds no rule: every byte that could be a digit ("0" to
// "8"), end a line, or end the file (Ctrl-Z) is moved into the upper half.
std::string make_lineless_garbage(size_t size, uint64_t seed) {
    std::string bytes = make_garbage(size, seed);
    for (char& byte : bytes) {
        if ((byte >= '0' && byte <= '8') || byte == '\n' || byte == 0x1A) byte = static_cast<char>(byte | 0x80);
    }
    return bytes;
}

// Garbage drawn from the given bytes only, so that digits and line ends are
// common enough for rule lines to arise by chance.
std::string make_garbage_of(size_t size, uint64_t seed, const std::string& alphabet) {
    std::string bytes = make_garbage(size, seed);
    for (char& byte : bytes) byte = alphabet[static_cast<unsigned char>(byte) % alphabet.size()];
    return bytes;
}

// True for "Situation %d%d%d%d%d is being defined twice!\n" with five
// states 0 to 8.
bool is_defined_twice_message(const std::string& text) {
    const std::string head = "Situation ", tail = " is being defined twice!\n";
    if (text.size() != head.size() + 5 + tail.size()) return false;
    if (!text.starts_with(head) || !text.ends_with(tail)) return false;
    for (size_t i = head.size(); i < head.size() + 5; ++i) {
        if (text[i] < '0' || text[i] > '8') return false;
    }
    return true;
}

// n lines, each the given text and a line feed.
std::string repeat_lines(const std::string& line, size_t n) {
    std::string text;
    text.reserve((line.size() + 1) * n);
    for (size_t i = 0; i < n; ++i) text += line + "\n";
    return text;
}

// A folder with a plain rule file and image, and an event script that ends
// the run at its first request; the files under test are written beside.
struct hostile_folder {
    program_folder program;
    const std::string path = program.folder.path();

    hostile_folder() {
        program.write("rules", "# a red cell turns magenta\n200003\n");
        program.write("one.img", "2\n");
        program.write("events", "end\n");
    }

    program_result run(const std::vector<std::string>& args) const { return program.run(args); }
};

struct file_case {
    const char* what;
    const char* name;      // written into the folder
    std::string content;   // its bytes; empty with sparse_size for a sparse file
    size_t sparse_size;
    std::vector<std::string> args;
    int status;
    std::string error;
};

void run_file_cases(const hostile_folder& folder, const std::vector<file_case>& cases) {
    for (const file_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = folder.path + "/" + c.name;
        write_file(path, c.content);
        if (c.sparse_size > 0) std::filesystem::resize_file(path, c.sparse_size);  // a hole: no disk, quick
        program_result result = folder.run(c.args);
        EXPECT_EQ(result.exit_status, c.status) << result.error;
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.output, "");
        std::filesystem::remove(path);
    }
}

TEST(HostileImageFiles, AreRefusedOrPlacedWithinSeconds) {
    hostile_folder folder;
    auto sticks_out = [](const char* name) {
        return std::string("Image file \"") + name + "\" sticks out from the space.\n";
    };
    auto illegal = [](const char* name) { return std::string("Illegal state appeared in \"") + name + "\".\n"; };
    const std::vector<file_case> cases = {
        {"100 MB of nothing (a sparse file of NUL bytes)", "sparse.img", "", 100 * MEGABYTE,
         {"-rule", "rules", "-image", "sparse.img"}, 1, sticks_out("sparse.img")},
        {"100 MB of blank lines", "blanks.img", repeat_lines(std::string(199, ' '), 100 * MEGABYTE / 200), 0,
         {"-rule", "rules", "-image", "blanks.img"}, 1, sticks_out("blanks.img")},
        {"a line of 5 MB", "line.img", std::string(5 * MEGABYTE, '1') + "\n", 0,
         {"-rule", "rules", "-image", "line.img"}, 1, sticks_out("line.img")},
        // Wider than a measuring piece: its first 4999 characters fit, the
        // rest must not be written beyond the row.
        {"a line of 5 MB in a space 6000 cells wide", "line.img", std::string(5 * MEGABYTE, '1') + "\n", 0,
         {"-rule", "rules", "-image", "line.img", "-space", "6000", "1100", "-pixel", "1"}, 1, sticks_out("line.img")},
        {"a line of 4999 characters and its line feed, 5000 cells wide", "edge.img",
         std::string(4999, '1') + "\n", 0,
         {"-rule", "rules", "-image", "edge.img", "-space", "5000", "2", "-pixel", "1", "-screen", "5000", "200"}, 0,
         ""},
        {"16 MB that fill a space of 4000 x 4000", "full.img", repeat_lines(std::string(4000, '2'), 4000), 0,
         {"-rule", "rules", "-image", "full.img", "-space", "4000", "4000", "-pixel", "1", "-screen", "4000", "4000"},
         0, ""},
        {"1 MB of binary garbage", "garbage.img", make_lineless_garbage(MEGABYTE, 1), 0,
         {"-rule", "rules", "-image", "garbage.img"}, 1, sticks_out("garbage.img")},
        {"binary garbage that fits", "small.img", make_lineless_garbage(150, 2), 0,
         {"-rule", "rules", "-image", "small.img"}, 1, illegal("small.img")},
        {"NUL bytes that fit", "nul.img", std::string(10, '\0'), 0, {"-rule", "rules", "-image", "nul.img"}, 1,
         illegal("nul.img")},
    };
    run_file_cases(folder, cases);
}

// Endless and huge images: the measuring pass stops once what it has read
// already sticks out. The time-out is short: a reader that waits for the
// end of these files is killed and fails the case.
TEST(HostileImageFiles, EndlessOrHugeOnesAreRefusedOnceTheyStickOut) {
    hostile_folder folder;
    const std::string zero_sticks_out = "Image file \"/dev/zero\" sticks out from the space.\n";
    struct endless_case {
        const char* what;
        std::vector<std::string> args;
    };
    const std::vector<endless_case> cases = {
        {"endless NUL bytes: the first piece is wider than the space", {"-image", "/dev/zero"}},
        // Pieces of 4999 fit this width, so the lines must pass its height.
        {"endless NUL bytes in a space wider than a piece", {"-image", "/dev/zero", "-space", "6000", "300"}},
    };
    for (const endless_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"-rule", "rules"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        program_result result =
            run_kessarin(args, "", {{"GRX20DRV", "memory"}, {"GRX20EVENTS", "events"}}, folder.path, 20);
        EXPECT_EQ(result.exit_status, 1) << result.error;
        EXPECT_EQ(result.error, zero_sticks_out);
    }
    // 1 GB (a hole: no disk) whose first line is already too wide.
    std::string huge = folder.path + "/huge.img";
    write_file(huge, std::string(201, '1') + "\n");
    std::filesystem::resize_file(huge, 1024 * MEGABYTE);
    program_result result =
        run_kessarin({"-rule", "rules", "-image", "huge.img"}, "", {{"GRX20DRV", "memory"}, {"GRX20EVENTS", "events"}},
                     folder.path, 20);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.error, "Image file \"huge.img\" sticks out from the space.\n");
}

// RLE patterns in the image list with a line before the pattern that never
// ends, or ends after a gigabyte: refused at once with the file and line.
TEST(HostileRleFiles, EndlessOrHugeLinesBeforeThePatternAreRefusedAtOnce) {
    hostile_folder folder;
    std::filesystem::create_symlink("/dev/zero", folder.path + "/zero.rle");
    const std::string too_long = "a line longer than 65536 bytes before the pattern.\n";
    run_file_cases(folder, {
        {"a comment of 1 GB", "comment.rle", "#C ours\n#", 1024 * MEGABYTE, {"-rule", "rules", "-image", "comment.rle"},
         1, "RLE file \"comment.rle\", line 2: " + too_long},
        {"x past 32 bits", "wide.rle", "x = 2147483648, y = 1\nA!", 0, {"-rule", "rules", "-image", "wide.rle"}, 1,
         "RLE file \"wide.rle\", line 1: the header's x = 2147483648 is larger than 2147483647.\n"},
    });
    program_result result = run_kessarin({"-rule", "rules", "-image", "zero.rle"}, "",
                                         {{"GRX20DRV", "memory"}, {"GRX20EVENTS", "events"}}, folder.path, 20);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.error, "RLE file \"zero.rle\", line 1: " + too_long);
}

// A pipe that has sent a line wider than the space and then sends nothing,
// but stays open: the reader must decide on what it has, not wait for more.
TEST(HostileImageFiles, AnOpenPipeIsRefusedOnWhatItHasSent) {
    hostile_folder folder;
    std::string fifo = folder.path + "/pipe.img";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        int descriptor = -1;
        while (!done && descriptor < 0) {  // no reader yet: try again, until the run is over
            descriptor = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (descriptor < 0) usleep(1000);
        }
        if (descriptor < 0) return;
        std::string line(6000, '1');  // less than a pipe holds: the write does not wait
        EXPECT_EQ(write(descriptor, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        while (!done) usleep(1000);  // open, silent, until the program has ended
        close(descriptor);
    });
    program_result result = run_kessarin({"-rule", "rules", "-image", "pipe.img"}, "",
                                         {{"GRX20DRV", "memory"}, {"GRX20EVENTS", "events"}}, folder.path, 20);
    done = true;
    writer.join();
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.error, "Image file \"pipe.img\" sticks out from the space.\n");
}

TEST(HostileRuleFiles, AreReadWithinSeconds) {
    hostile_folder folder;
    const std::vector<file_case> cases = {
        {"a million lines of commentary, then a rule", "million",
         repeat_lines("# commentary of our own", 999999) + "100002\n", 0,
         {"-rule", "million", "-image", "one.img"}, 0, ""},
        {"a million empty lines", "empty_lines", std::string(1000000, '\n'), 0,
         {"-rule", "empty_lines", "-image", "one.img"}, 0, ""},
        {"a million lines whose last defines the first again", "twice",
         "200003\n" + repeat_lines("#", 999998) + "200004\n", 0, {"-rule", "twice", "-image", "one.img"}, 1,
         "Situation 20000 is being defined twice!\n"},
        {"a line of 5 MB, then a rule", "long_line", std::string(5 * MEGABYTE, '#') + "\n200003\n", 0,
         {"-rule", "long_line", "-image", "one.img"}, 0, ""},
        {"3 MB of binary garbage without digits", "garbage", make_lineless_garbage(3 * MEGABYTE, 3), 0,
         {"-rule", "garbage", "-image", "one.img"}, 0, ""},
        {"100 MB of nothing (a sparse file of NUL bytes)", "sparse", "", 100 * MEGABYTE,
         {"-rule", "sparse", "-image", "one.img"}, 0, ""},
    };
    run_file_cases(folder, cases);
}

TEST(HostileRuleFiles, BinaryGarbageWithDigitsEndsNormallyOrAsDefinedTwice) {
    // Whatever rule lines the garbage happens to hold, the only way to end
    // is the defined-twice message. Digits, line ends, carriage returns, NUL
    // and high bytes, from 512 bytes to 1 MB: the small ones define a few
    // rules and run, the large ones define a situation twice.
    hostile_folder folder;
    const std::string alphabet("0123456780123456789\n\n\r\0\xff\x80 #", 27);
    int ran = 0, refused = 0;
    for (uint64_t seed = 10; seed < 30; ++seed) {
        size_t size = size_t{512} << (seed % 12);
        write_file(folder.path + "/garbage", make_garbage_of(size, seed, alphabet));
        program_result result = folder.run({"-rule", "garbage", "-image", "one.img"});
        EXPECT_EQ(result.output, "");
        if (result.exit_status == 0) {
            EXPECT_EQ(result.error, "") << seed;
            ++ran;
        } else {
            ++refused;
            EXPECT_EQ(result.exit_status, 1) << seed;
            EXPECT_TRUE(is_defined_twice_message(result.error)) << seed << ": " << result.error;
        }
    }
    // Both ends were reached, so the garbage did reach the rule lines.
    EXPECT_GT(ran, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
