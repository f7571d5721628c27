// The batch tool's standard streams: closed descriptors get /dev/null
// before any file is opened, so that no message or row lands in a file of
// the run; a closed output pipe ends the run as it ends a filter (SIGPIPE,
// status 141, no message), and where SIGPIPE is ignored the failed write
// ends it at once with status 1.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/batch_runs.h"

namespace {

// How a run's descriptors 0 to 2 are set up.
enum stream_setup { KEPT_NULL, CLOSED, INTO_PIPE, INTO_FILE };

struct finished_run {
    int status = -1;     // the exit status, or 128 + the signal
    std::string error;   // standard error, when it went into a file
};

// Runs kessarin-batch in folder with args, each descriptor i set up as
// streams[i] (a file: folder/errors; a pipe: read for `reading` bytes,
// then closed), SIGPIPE ignored or not. A run still going after 30 s is
// killed, its status then 128 + SIGKILL.
finished_run run_with_streams(const std::string& folder, const std::vector<std::string>& args,
                              const stream_setup streams[3], bool ignore_sigpipe, size_t reading = 0) {
    int output[2];
    if (pipe(output) != 0) std::abort();
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child < 0) std::abort();
    if (child == 0) {
        signal(SIGPIPE, ignore_sigpipe ? SIG_IGN : SIG_DFL);
        close(output[0]);
        for (int fd = 0; fd < 3; ++fd) {
            int opened = -1;
            if (streams[fd] == KEPT_NULL) opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (streams[fd] == INTO_PIPE) opened = dup(output[1]);
            if (streams[fd] == INTO_FILE) opened = open((folder + "/errors").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (opened >= 0) {
                dup2(opened, fd);
                if (opened != fd) close(opened);
            } else {
                close(fd);
            }
        }
        close(output[1]);
        if (chdir(folder.c_str()) != 0) _exit(126);
        std::vector<char*> argv = {const_cast<char*>(KESSARIN_BATCH_BINARY)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(KESSARIN_BATCH_BINARY, argv.data());
        _exit(127);
    }
    close(output[1]);
    char bytes[64];
    for (size_t got = 0; got < reading;) {
        ssize_t part = read(output[0], bytes, std::min(sizeof bytes, reading - got));
        if (part <= 0) break;
        got += static_cast<size_t>(part);
    }
    close(output[0]);  // the reader goes, as head -c does
    finished_run run;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30)) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.status = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    if (std::filesystem::exists(folder + "/errors")) {
        run.error = read_file(folder + "/errors");
        std::filesystem::remove(folder + "/errors");
    }
    return run;
}

// A run that fails at its second sample (folder d1 is missing) with an
// older statistics file of the same name: whichever standard descriptors
// are closed, the message goes nowhere near that file, and it stays as it
// was.
TEST(BatchStreams, ClosedStandardDescriptorsNeverBecomeAFileOfTheRun) {
    struct closed_case {
        const char* what;
        stream_setup streams[3];
    };
    const closed_case cases[] = {
        {"output and errors closed", {KEPT_NULL, CLOSED, CLOSED}},
        {"input and errors closed", {CLOSED, KEPT_NULL, CLOSED}},
        {"all three closed", {CLOSED, CLOSED, CLOSED}},
        {"errors closed", {KEPT_NULL, KEPT_NULL, CLOSED}},
    };
    for (const closed_case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_folder folder;
        std::filesystem::create_directory(folder.file("d0"));
        write_file(folder.file("old.csv"), "an older table\n");
        finished_run run = run_with_streams(folder.path,
                                            {"-q", "-n", "3", "-r", example_file("rulekess"), "-i",
                                             example_file("13-2.img"), "--stats", "old.csv", "--save", "d%d/g.img"},
                                            c.streams, false);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(read_file(folder.file("old.csv")), "an older table\n");
        EXPECT_EQ(folder.list(), (std::vector<std::string>{"d0", "old.csv"}));
    }
}

// Statistics on standard output into a reader that takes 10 bytes and
// goes, during a run that would take hours: the run ends at once, by the
// signal as a filter does, or, with SIGPIPE ignored, with its message and
// status 1; either way without a partial file of its plot. (A run that
// went on would be killed after 30 s, with another status.)
TEST(BatchStreams, AClosedOutputPipeEndsTheRunAsAFilterIsEnded) {
    struct pipe_case {
        const char* what;
        bool ignore_sigpipe;
        int status;
        const char* error;
    };
    const pipe_case cases[] = {
        {"SIGPIPE as a filter has it", false, 128 + SIGPIPE, ""},
        {"SIGPIPE ignored", true, 1, "Standard output cannot be written.\n"},
    };
    const stream_setup streams[3] = {KEPT_NULL, INTO_PIPE, INTO_FILE};
    for (const pipe_case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_folder folder;
        finished_run run = run_with_streams(folder.path,
                                            {"-q", "-n", "1000000000", "-r", example_file("rulekess"), "-s",
                                             "300x300", "--random", "0.5", "--stats", "-", "--plot", "plot.png"},
                                            streams, c.ignore_sigpipe, 10);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.error, c.error);
        EXPECT_EQ(folder.list(), std::vector<std::string>{}) << "a partial file is left";
    }
}

}  // namespace
