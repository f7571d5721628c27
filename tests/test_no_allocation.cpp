// No heap allocation after start-up: the whole program, with drawing and
// ring highlighting on and the time counter shown, allocates exactly as
// often over many generations as over a few (counted by a preloaded library).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/program_folder.h"

namespace {

// The allocation count of a run of generations generations.
// With space, further arguments (a space and screen size), and threads, the
// step's thread count.
unsigned long count_allocations(const program_folder& folder, int generations,
                                const std::vector<std::string>& space = {}, const char* threads = "1") {
    folder.write("events", "key x\nright\nidle " + std::to_string(generations) + "\nright\nkey v\nkey v\nleft\nend\n");
    std::string count_file = folder.at("count");
    std::vector<std::string> arguments{"-rule", "rules", "-image", "pattern.img", "-time"};
    arguments.insert(arguments.end(), space.begin(), space.end());
    program_result result =
        folder.run(arguments, "",
                   {{"KESSARIN_THREADS", threads},
                    {"LD_PRELOAD", KESSARIN_ALLOCATION_COUNTER},
                    {"KESSARIN_ALLOCATIONS", count_file}});
    EXPECT_EQ(result.exit_status, 0) << result.error;
    return std::stoul("0" + read_file(count_file));
}

TEST(NoAllocation, AfterStartUpNothingIsAllocated) {
#ifdef KESSARIN_SANITIZED
    GTEST_SKIP() << "the sanitizers' runtime must come first; this build counts nothing";
#endif
    // The default example: rings, signals and state 8 at work.
    program_folder folder;
    folder.write("rules", read_file(std::string(KESSARIN_SOURCE_DIR) + "/examples/rulekess"));
    folder.write("pattern.img", read_file(std::string(KESSARIN_SOURCE_DIR) + "/examples/13-2.img"));
    unsigned long few = count_allocations(folder, 10);
    unsigned long many = count_allocations(folder, 500);
    EXPECT_GT(few, 0u);  // the counter is really in place
    EXPECT_EQ(few, many);
}

// The same with the step on four threads: a busy random field of 1024 x
// 1024 cells (a million cells: four threads' worth) with ring
// highlighting on, so that the threads compute generation after
// generation; they are started before the first one.
TEST(NoAllocation, AfterStartUpTheStepThreadsAllocateNothing) {
#ifdef KESSARIN_SANITIZED
    GTEST_SKIP() << "the sanitizers' runtime must come first; this build counts nothing";
#endif
    program_folder folder;
    folder.write("rules", read_file(std::string(KESSARIN_SOURCE_DIR) + "/examples/rulekess"));
    std::mt19937 random(3);
    std::string image;
    for (int y = 0; y < 1000; ++y) {
        for (int x = 0; x < 1000; ++x) image += static_cast<char>('0' + random() % 9);
        image += '\n';
    }
    folder.write("pattern.img", image);
    const std::vector<std::string> space{"-space", "1024", "1024", "-screen", "1100", "1100", "-pixel", "1"};
    unsigned long few = count_allocations(folder, 3, space, "4");
    unsigned long many = count_allocations(folder, 30, space, "4");
    EXPECT_GT(few, 0u);
    EXPECT_EQ(few, many);
}

}  // namespace
