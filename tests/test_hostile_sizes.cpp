// Hostile sizes on the command line: spaces, blocks and screens far beyond
// anything that can be had or shown. Each must end at once with its clear
// message and status 1, never with a crash, a hang or a silent huge
// allocation; sizes just inside the limits run normally, ended by the
// event script's "end" with status 0.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/program_folder.h"

namespace {

// A folder with a rule file and an image under their default names, and an
// event script that ends the run at its first request.
struct run_folder : program_folder {
    run_folder() {
        write("rulekess", "# a red cell turns magenta\n200003\n");
        write("13-2.img", "2\n");
        write("events", "end\n");
    }
};

const char* const TOO_LARGE = "Too large spatial image. Select smaller pixel size.\nPress any key.\n";

std::string no_memory(const char* width, const char* height) {
    return std::string("Not enough memory for a space of ") + width + " x " + height + " cells.\n";
}

struct size_case {
    std::vector<std::string> args;
    int status;
    std::string error;  // exactly, or its beginning when prefix_only
    bool prefix_only;
};

TEST(HostileSizes, EndWithTheirMessageOrRunNormally) {
    const size_case cases[] = {
        // Both planes of W x H cells must be indexable by a signed 32-bit
        // number: beyond that the space is refused before anything is read.
        {{"-space", "100000", "100000"}, 1, no_memory("100000", "100000"), false},
        {{"-space", "2147483647", "2147483647"}, 1, no_memory("2147483647", "2147483647"), false},
        {{"-space", "2147483647", "1"}, 1, no_memory("2147483647", "1"), false},
        {{"-space", "46341", "46341"}, 1, no_memory("46341", "46341"), false},
        // W x P beyond 32 bits must not wrap into a space that seems to fit.
        {{"-pixel", "2147483647"}, 1, TOO_LARGE, false},
        {{"-space", "65536", "1", "-pixel", "65536"}, 1, TOO_LARGE, false},
        {{"-space", "1", "2", "-pixel", "1073741824"}, 1, TOO_LARGE, false},
        // The kit refuses a screen it cannot have.
        {{"-screen", "2147483647", "2147483647"}, 1, "GrSetMode: ", true},
        {{"-screen", "2147483647", "480"}, 1, "GrSetMode: ", true},
        // At the edges of what fits: W x P equal to the screen width, one
        // more (its last pixel column falls off the screen), two more.
        {{"-space", "640", "480", "-pixel", "1"}, 0, "", false},
        {{"-space", "641", "481", "-pixel", "1"}, 0, "", false},
        {{"-space", "642", "480", "-pixel", "1"}, 1, TOO_LARGE, false},
        {{"-space", "1", "1", "-pixel", "1"}, 0, "", false},
        // Counters at their largest run normally.
        {{"-begin", "2147483647", "-interval", "2147483647", "-time"}, 0, "", false},
    };
    run_folder folder;
    for (const size_case& c : cases) {
        std::string what;
        for (const auto& word : c.args) what += word + " ";
        program_result result = folder.run(c.args, "", {}, 30);
        EXPECT_EQ(result.exit_status, c.status) << what << result.error;
        EXPECT_EQ(result.output, "") << what;
        if (c.prefix_only) {
            // The kit's own message: one line that names GrSetMode.
            EXPECT_TRUE(result.error.starts_with(c.error)) << what << result.error;
            EXPECT_TRUE(result.error.ends_with("\n")) << what;
            EXPECT_EQ(result.error.find('\n'), result.error.size() - 1) << what << result.error;
        } else {
            EXPECT_EQ(result.error, c.error) << what;
        }
    }
}

#ifndef KESSARIN_SANITIZED
// Under a memory limit a space that the limit cannot hold is refused with
// the same message, not ended by the system. (The sanitizers reserve more
// address space than any such limit allows, so this runs without them.)
TEST(HostileSizes, ASpaceBeyondAMemoryLimitIsRefused) {
    run_folder folder;
    std::string command = folder.shell_prefix() + "prlimit --as=2147483648 -- " + KESSARIN_BINARY +
                          " -space 20000 20000 </dev/null >output 2>error";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(folder.read("error"), no_memory("20000", "20000"));
    EXPECT_EQ(folder.read("output"), "");
}
#endif

}  // namespace
