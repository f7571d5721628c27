// The progress bar on a real terminal: drawn on standard error when it is a
// terminal, at most ten times a second, gone at the end; nothing with
// --quiet. (On pipes and files the other batch tests see an empty standard
// error.)
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/batch_runs.h"

namespace {

double now_seconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct terminal_run {
    std::string shown;  // everything the terminal received
    int exit_status;
    double seconds;
};

// Runs the tool with all three standard streams on a new terminal, until
// it ends (at most a minute).
terminal_run run_on_terminal(const std::vector<std::string>& args, const std::string& folder) {
    std::vector<char*> argv = {const_cast<char*>(KESSARIN_BATCH_BINARY)};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    terminal_run run{"", -1, 0};
    double start = now_seconds();
    int master = -1;
    pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        execv(KESSARIN_BATCH_BINARY, argv.data());
        _exit(127);
    }
    while (now_seconds() - start < 60) {
        pollfd fd = {master, POLLIN, 0};
        if (poll(&fd, 1, 50) <= 0) continue;
        char buffer[4096];
        ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0) break;  // the terminal closes when the child ends
        run.shown.append(buffer, static_cast<size_t>(got));
    }
    int status = 0;
    waitpid(child, &status, 0);
    run.seconds = now_seconds() - start;
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    close(master);
    return run;
}

size_t count_occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// A run long enough for a few drawings on any machine: a second or more.
// The parity rules keep every cell busy (a settled soup of rulekess
// costs too little a generation to last), on one thread.
std::vector<std::string> long_run(const char* extra) {
    std::vector<std::string> args = {"-r", example_file("parity/rules"), "--random", "0.5", "-s", "1000x1000", "-n",
                                     "1500", "-t", "1", "--stats", "s.csv"};
    if (*extra) args.push_back(extra);
    return args;
}

TEST(BatchProgress, DrawnOnATerminalAtMostTenTimesASecondAndClearedAtTheEnd) {
    scratch_folder folder;
    terminal_run run = run_on_terminal(long_run(""), folder.path);
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    size_t drawings = count_occurrences(run.shown, "\r[");
    EXPECT_GE(drawings, 1u) << "a run of " << run.seconds << " s shows no bar";
    EXPECT_LE(static_cast<double>(drawings), run.seconds * 10 + 1) << drawings << " drawings in " << run.seconds << " s";
    EXPECT_NE(run.shown.find("gen/s"), std::string::npos) << run.shown;
    EXPECT_NE(run.shown.find("left"), std::string::npos) << run.shown;
    // The last thing on the terminal erases the line.
    ASSERT_GE(run.shown.size(), 4u);
    EXPECT_EQ(run.shown.substr(run.shown.size() - 4), "\r\033[K");
}

TEST(BatchProgress, QuietShowsNothing) {
    scratch_folder folder;
    terminal_run run = run_on_terminal(long_run("--quiet"), folder.path);
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    EXPECT_EQ(run.shown, "");
}

}  // namespace
