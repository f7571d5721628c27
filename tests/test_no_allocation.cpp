// No heap allocation after start-up: the whole program, with drawing and
// ring highlighting on and the time counter shown, allocates exactly as
// often over many generations as over a few (counted by a preloaded library).
#include <gtest/gtest.h>

#include <string>

#include "support/files.h"
#include "support/program_folder.h"

namespace {

// The allocation count of a run of generations generations.
unsigned long count_allocations(const program_folder& folder, int generations) {
    folder.write("events", "key x\nright\nidle " + std::to_string(generations) + "\nright\nkey v\nkey v\nleft\nend\n");
    std::string count_file = folder.at("count");
    program_result result =
        folder.run({"-rule", "rules", "-image", "pattern.img", "-time"}, "",
                   {{"LD_PRELOAD", KESSARIN_ALLOCATION_COUNTER}, {"KESSARIN_ALLOCATIONS", count_file}});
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

}  // namespace
