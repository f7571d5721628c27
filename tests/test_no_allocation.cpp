// No heap allocation after start-up: the whole program, with drawing and
// ring highlighting on and the time counter shown, allocates exactly as
// often over many generations as over a few (counted by a preloaded library).
#include <gtest/gtest.h>

#include <string>

#include "support/files.h"
#include "support/run_program.h"

namespace {

// The allocation count of a run of generations generations.
unsigned long count_allocations(const std::string& folder, int generations) {
    write_file(folder + "/events", "key x\nright\nidle " + std::to_string(generations) +
                                       "\nright\nkey v\nkey v\nleft\nend\n");
    std::string count_file = folder + "/count";
    program_result result =
        run_kessarin({"-rule", "rules", "-image", "pattern.img", "-time"}, "",
                     {{"GRX20DRV", "memory"},
                      {"GRX20EVENTS", "events"},
                      {"LD_PRELOAD", KESSARIN_ALLOCATION_COUNTER},
                      {"KESSARIN_ALLOCATIONS", count_file}},
                     folder);
    EXPECT_EQ(result.exit_status, 0) << result.error;
    return std::stoul("0" + read_file(count_file));
}

TEST(NoAllocation, AfterStartUpNothingIsAllocated) {
#ifdef KESSARIN_SANITIZED
    GTEST_SKIP() << "the sanitizers' runtime must come first; this build counts nothing";
#endif
    // The default example: rings, signals and state 8 at work.
    std::string folder = make_temp_dir();
    write_file(folder + "/rules", read_file(std::string(KESSARIN_SOURCE_DIR) + "/examples/rulekess"));
    write_file(folder + "/pattern.img", read_file(std::string(KESSARIN_SOURCE_DIR) + "/examples/13-2.img"));
    unsigned long few = count_allocations(folder, 10);
    unsigned long many = count_allocations(folder, 500);
    EXPECT_GT(few, 0u);  // the counter is really in place
    EXPECT_EQ(few, many);
}

}  // namespace
