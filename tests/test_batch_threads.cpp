// The generation loop of the batch tool: every thread count gives the same
// run (statistics with rings, the saved images and the pictures of 1 to 8
// threads are byte for byte those of one thread, on spaces whose height is
// not a multiple of the band of tile rows, 16, and whose width is not one
// of the tile, 64), and no generation allocates (counted by a preloaded
// library).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/batch_runs.h"

namespace {

struct threads_case {
    const char* what;
    std::vector<std::string> args;
    int generations;
};

TEST(BatchThreads, OneToEightThreadsGiveIdenticalOutputs) {
    const threads_case cases[] = {
        {"a soup of 77 x 45", {"--random", "0.4", "--seed", "3", "-s", "77x45", "--every", "7"}, 60},
        {"a soup in a centred region of 150 x 83", {"--random", "0.7", "--seed", "11", "-s", "150x83",
                                                    "--region", "90x50", "--every", "4"}, 45},
        {"the default pair in 200 x 203", {"-i", example_file("13-2.img"), "-s", "200x203"}, 50},
        {"one row", {"--random", "0.5", "-s", "300x1"}, 20},
    };
    for (const auto& c : cases) {
        scratch_folder folder;
        std::string first_stats, first_image, first_picture;
        for (int threads = 1; threads <= 8; ++threads) {
            std::vector<std::string> args = {"-r", example_file("rulekess"), "-t", std::to_string(threads),
                                             "--rings", "--stats", "-", "--save", "g%d.img", "--png", "p%d.png",
                                             "-n", std::to_string(c.generations)};
            args.insert(args.end(), c.args.begin(), c.args.end());
            program_result result = run_batch_tool(args, folder.path);
            ASSERT_EQ(result.exit_status, 0) << c.what << ", " << threads << " threads\n" << result.error;
            const std::string last = std::to_string(c.generations);
            std::string image = read_file(folder.file("g" + last + ".img"));
            std::string picture = read_file(folder.file("p" + last + ".png"));
            ASSERT_FALSE(image.empty()) << c.what;
            if (threads == 1) {
                first_stats = result.output;
                first_image = image;
                first_picture = picture;
                continue;
            }
            EXPECT_EQ(result.output, first_stats) << c.what << ", " << threads << " threads";
            EXPECT_EQ(image, first_image) << c.what << ", " << threads << " threads";
            EXPECT_EQ(picture, first_picture) << c.what << ", " << threads << " threads";
        }
    }
}

// The allocation count of a run of generations generations on 4 threads,
// every generation sampled with its rings.
unsigned long count_allocations(const scratch_folder& folder, int generations) {
    std::string count_file = folder.file("count");
    program_result result = run_binary(
        KESSARIN_BATCH_BINARY,
        {"-r", example_file("rulekess"), "-i", example_file("13-2.img"), "-t", "4", "-n",
         std::to_string(generations), "--rings", "--stats", "s.csv"},
        "", {{"LD_PRELOAD", KESSARIN_ALLOCATION_COUNTER}, {"KESSARIN_ALLOCATIONS", count_file}}, folder.path);
    EXPECT_EQ(result.exit_status, 0) << result.error;
    return std::stoul("0" + read_file(count_file));
}

TEST(BatchThreads, NoGenerationAllocates) {
#ifdef KESSARIN_SANITIZED
    GTEST_SKIP() << "the sanitizers' runtime must come first; this build counts nothing";
#endif
    scratch_folder folder;
    unsigned long few = count_allocations(folder, 10);
    unsigned long many = count_allocations(folder, 400);
    EXPECT_GT(few, 0u);  // the counter is really in place
    EXPECT_EQ(few, many);
}

}  // namespace
