// Checkpoints and resumed runs, on the real binary with real signals: a run
// killed at a few points (SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGKILL) and
// resumed, as often as it takes, writes byte for byte the files of a run
// that was never stopped; damaged, foreign and mismatched checkpoints are
// refused with a message; the statistics rows so far stay in NAME.partial.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/batch_runs.h"

namespace {

// A run that takes about a second on one core, with every kind of output.
std::vector<std::string> make_long_run(const std::string& movie) {
    return {"-r", example_file("rulekess"), "--random", "0.3", "-s", "400x300", "-n", "20000", "-t", "2",
            "--every", "250", "--stats", "s.csv", "--rings", "--save", "g%d.img", "--png", "p%d.png", "--cell",
            "1", "--label", "--plot", "plot.png", "--movie", movie, "-q"};
}

// Starts kessarin-batch with args in folder, its streams on /dev/null.
pid_t start_batch_tool(const std::vector<std::string>& args, const std::string& folder) {
    pid_t child = fork();
    if (child != 0) return child;
    if (chdir(folder.c_str()) != 0) _exit(126);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    for (const auto& [name, value] : get_batch_environment()) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv = {const_cast<char*>(KESSARIN_BATCH_BINARY)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(KESSARIN_BATCH_BINARY, argv.data());
    _exit(127);
}

// Whether name is the temporary name a save takes for an instant before
// its rename ("NAME.saveXXXXXX.tmp"): the one thing a SIGKILL landing in
// that instant leaves, which no resume can tell from a file of the user's.
bool is_save_temporary(const std::string& name) {
    const size_t suffix = std::string(".saveXXXXXX.tmp").size();
    return name.size() > suffix && name.compare(name.size() - 4, 4, ".tmp") == 0 &&
           name.compare(name.size() - suffix, 5, ".save") == 0;
}

// Every file of a folder by name, with its bytes; with skip_temporaries
// the temporary names of saves are left out.
std::map<std::string, std::string> read_folder(const scratch_folder& folder, bool skip_temporaries = false) {
    std::map<std::string, std::string> files;
    for (const std::string& name : folder.list()) {
        if (!(skip_temporaries && is_save_temporary(name))) files[name] = read_file(folder.file(name));
    }
    return files;
}

// Whether process catches signal_number (its SigCgt mask in /proc).
bool catches_signal(pid_t process, int signal_number) {
    std::string status = read_file("/proc/" + std::to_string(process) + "/status");
    size_t at = status.find("SigCgt:");
    if (at == std::string::npos) return false;
    const unsigned long long mask = std::stoull(status.substr(at + 7), nullptr, 16);
    return (mask >> (signal_number - 1)) & 1;
}

struct kill_point {
    int signal_number;
    int after_ms;
    int copies = 1;  // sent at once, as a scheduler and a script passing it on both send it
};

// Runs args in folder, killed at each point in turn and resumed after it,
// then resumed to the end; returns the last run's status.
program_result run_with_kills(const std::vector<std::string>& args, const scratch_folder& folder,
                              const std::vector<kill_point>& points) {
    for (const kill_point& point : points) {
        pid_t child = start_batch_tool(args, folder.path);
        // From when the run catches SIGTERM on, however slow the machine.
        for (int wait = 0; wait < 30000 && !catches_signal(child, SIGTERM); ++wait) usleep(1000);
        usleep(static_cast<useconds_t>(point.after_ms) * 1000);
        for (int copy = 0; copy < point.copies; ++copy) kill(child, point.signal_number);
        int status = 0;
        waitpid(child, &status, 0);
        // A run that ended first is as good: the resume then starts afresh.
        EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == point.signal_number) ||
                    (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << "signal " << point.signal_number << ", status " << status;
        // A signal the run takes leaves its checkpoint, SIGKILL the last one it wrote, if any.
        if (WIFSIGNALED(status) && point.signal_number != SIGKILL) {
            EXPECT_FALSE(read_file(folder.file("run.ckpt")).empty()) << "signal " << point.signal_number;
        }
    }
    return run_batch_tool(args, folder.path);
}

TEST(BatchCheckpoint, AKilledAndResumedRunWritesTheFilesOfAnUninterruptedOne) {
    struct resume_case {
        const char* movie;
        std::vector<kill_point> points;
    };
    const resume_case cases[] = {
        {"m.gif", {{SIGTERM, 150, 2}, {SIGUSR1, 100}, {SIGKILL, 250}, {SIGHUP, 200}, {SIGINT, 100}}},
        {"m.mp4", {{SIGTERM, 300}, {SIGKILL, 300}}},
        {"m.webm", {{SIGUSR1, 400}}},
    };
    for (const resume_case& c : cases) {
        scratch_folder whole;
        std::vector<std::string> args = make_long_run(c.movie);
        program_result result = run_batch_tool(args, whole.path);
        ASSERT_EQ(result.exit_status, 0) << result.error;
        const auto expected = read_folder(whole);

        scratch_folder stopped;
        args.insert(args.end(), {"--checkpoint", "run.ckpt", "--checkpoint-every", "3000", "--resume"});
        result = run_with_kills(args, stopped, c.points);
        ASSERT_EQ(result.exit_status, 0) << c.movie << "\n" << result.error;
        EXPECT_EQ(result.error, "") << c.movie;
        bool killed = false;
        for (const kill_point& point : c.points) killed = killed || point.signal_number == SIGKILL;
        const auto resumed = read_folder(stopped, killed);
        ASSERT_EQ(resumed.size(), expected.size()) << c.movie << ": the checkpoint and nothing else goes";
        for (const auto& [name, bytes] : expected) {
            auto found = resumed.find(name);
            ASSERT_NE(found, resumed.end()) << name;
            EXPECT_TRUE(found->second == bytes) << c.movie << ": " << name << " differs";
        }
    }
}

// A short run with statistics, plot and movie, and with checkpointed the
// options of a checkpoint at generation 200 of its 300.
std::vector<std::string> make_finishing_run(bool checkpointed) {
    std::vector<std::string> args = {"-r", example_file("rulekess"), "--random", "0.3", "--seed", "5", "-s",
                                     "60x40", "-n", "300", "--every", "10", "--stats", "s.csv", "--plot",
                                     "plot.png", "--movie", "m.gif", "-q"};
    if (checkpointed) {
        args.insert(args.end(), {"--checkpoint", "run.ckpt", "--checkpoint-every", "100", "--resume"});
    }
    return args;
}

// The files of the finishing run when it is never stopped.
std::map<std::string, std::string> read_finished_run() {
    scratch_folder whole;
    program_result result = run_batch_tool(make_finishing_run(false), whole.path);
    EXPECT_EQ(result.exit_status, 0) << result.error;
    return read_folder(whole);
}

// A run killed at each step of putting its files under their names, with
// a checkpoint of an earlier generation on the disk, is resumed to the
// files of an uninterrupted run: a checkpoint never outlives the
// statistics' NAME.partial or the frames it counts (a resume would then
// find them missing), and the one left is always usable.
TEST(BatchCheckpoint, ARunKilledAsItNamesItsFilesIsResumed) {
    const auto expected = read_finished_run();
    const std::vector<std::string> checkpointed = make_finishing_run(true);
    program_result result;
    // After each step the kill lands on: the name it made or removed.
    for (const char* step : {"plot.png", "m.gif", "run.ckpt", "run.ckpt.frames", "s.csv"}) {
        scratch_folder folder;
        std::vector<std::pair<std::string, std::string>> environment = get_batch_environment();
        environment.push_back({"LD_PRELOAD", KESSARIN_KILL_AFTER_CALL});
        environment.push_back({"KESSARIN_KILL_AFTER", step});
#ifdef KESSARIN_SANITIZED
        environment.push_back({"ASAN_OPTIONS", "verify_asan_link_order=0"});  // the runtime is not first
#endif
        result = run_binary(KESSARIN_BATCH_BINARY, checkpointed, "", environment, folder.path);
        ASSERT_EQ(result.exit_status, 128 + SIGKILL) << step << " was never reached\n" << result.error;
        result = run_batch_tool(checkpointed, folder.path);
        EXPECT_EQ(result.exit_status, 0) << step;
        EXPECT_EQ(result.error, "") << step;
        EXPECT_TRUE(read_folder(folder) == expected) << "killed after " << step << ", the files differ";
    }
}

// A checkpointed run whose plot cannot be written at the end keeps the
// checkpoint and what it counts: once the plot can be written, a resume
// gives the files of an uninterrupted run.
TEST(BatchCheckpoint, ARunWhosePlotFailedIsResumedOnceItCanBeWritten) {
    const auto expected = read_finished_run();
    scratch_folder folder;
    std::filesystem::create_directory(folder.file("plot.png"));
    program_result result = run_batch_tool(make_finishing_run(true), folder.path);
    ASSERT_EQ(result.exit_status, 1) << result.error;
    EXPECT_EQ(result.error, "File \"plot.png\" cannot be opened: Is a directory.\n");
    std::filesystem::remove(folder.file("plot.png"));
    result = run_batch_tool(make_finishing_run(true), folder.path);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.error, "");
    EXPECT_TRUE(read_folder(folder) == expected) << "the files differ";
}

// The small run of these tests, of generations generations.
std::vector<std::string> make_small_run(const char* generations) {
    return {"-r", example_file("rulekess"), "--random", "0.3", "--seed", "5", "-s", "60x40", "-n", generations,
            "--stats", "s.csv", "-q", "--checkpoint", "c.ckpt"};
}

// Runs the small run of these tests in folder with --resume and extra
// options (the last of an option given twice counts).
program_result run_small(const scratch_folder& folder, const char* generations, std::vector<std::string> extra) {
    std::vector<std::string> args = make_small_run(generations);
    args.push_back("--resume");
    args.insert(args.end(), extra.begin(), extra.end());
    return run_batch_tool(args, folder.path);
}

// A checkpoint left by a run killed by a signal, the small run with extra
// options.
void leave_checkpoint(const scratch_folder& folder, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = make_small_run("100000000");
    args.insert(args.end(), extra.begin(), extra.end());
    pid_t child = start_batch_tool(args, folder.path);
    for (int wait = 0; wait < 30000 && !catches_signal(child, SIGTERM); ++wait) usleep(1000);
    usleep(100000);
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    ASSERT_FALSE(read_file(folder.file("c.ckpt")).empty());
}

struct refusal_case {
    const char* what;
    void (*spoil)(const std::string& checkpoint);
    std::vector<std::string> extra;
    int status;
    std::string message;  // a part of standard error
};

TEST(BatchCheckpoint, ADamagedForeignOrMismatchedCheckpointIsRefused) {
    const refusal_case cases[] = {
        {"a byte changed", [](const std::string& file) {
             std::string bytes = read_file(file);
             bytes[bytes.size() / 2] ^= 0x20;
             write_file(file, bytes);
         }, {}, 1, "Checkpoint \"c.ckpt\" cannot be used: it is damaged (its checksum does not match).\n"},
        {"cut short", [](const std::string& file) { write_file(file, read_file(file).substr(0, 100)); }, {}, 1,
         "it is damaged (its length is wrong)"},
        {"another file", [](const std::string& file) { write_file(file, "generation,changed\n"); }, {}, 1,
         "Checkpoint \"c.ckpt\" cannot be used: it is not a checkpoint of kessarin-batch.\n"},
        {"another format", [](const std::string& file) {
             std::string bytes = read_file(file);
             bytes[20] = 9;
             write_file(file, bytes);
         }, {}, 1, "it is of format 9, not 1"},
        {"another seed", [](const std::string&) {}, {"--seed", "6"}, 2,
         "kessarin-batch: --seed differs from checkpoint \"c.ckpt\" (made with \"5\", given \"6\")\n"},
        {"another length", [](const std::string&) {}, {"-n", "301"}, 2, "--generations differs"},
        {"another plot", [](const std::string&) {}, {"--plot", "p.png"}, 2, "--plot differs"},
    };
    for (const refusal_case& c : cases) {
        scratch_folder folder;
        leave_checkpoint(folder);
        c.spoil(folder.file("c.ckpt"));
        program_result result = run_small(folder, "100000000", c.extra);
        EXPECT_EQ(result.exit_status, c.status) << c.what;
        EXPECT_NE(result.error.find(c.message), std::string::npos) << c.what << ": " << result.error;
        EXPECT_FALSE(read_file(folder.file("s.csv.partial")).empty()) << c.what << ": the rows so far stay";
    }
}

// A checkpoint whose statistics so far or frames are gone is refused with
// a message naming the missing file, and nothing is made in its place.
TEST(BatchCheckpoint, ACheckpointWhoseFilesAreMissingIsRefused) {
    for (const char* missing : {"s.csv.partial", "c.ckpt.frames"}) {
        scratch_folder folder;
        leave_checkpoint(folder, {"--movie", "m.gif"});
        ASSERT_EQ(std::remove(folder.file(missing).c_str()), 0) << missing;
        program_result result = run_small(folder, "100000000", {"--movie", "m.gif"});
        EXPECT_EQ(result.exit_status, 1) << missing;
        EXPECT_EQ(result.error, "File \"" + std::string(missing) + "\" that the checkpoint goes on from is missing.\n");
        EXPECT_FALSE(std::filesystem::exists(folder.file(missing))) << missing;
    }
}

// With --resume and no checkpoint there, the run starts from the
// beginning, with the same outputs as without.
TEST(BatchCheckpoint, ResumeWithoutACheckpointStartsFromTheBeginning) {
    scratch_folder fresh, plain;
    program_result resumed = run_small(fresh, "300", {});
    ASSERT_EQ(resumed.exit_status, 0) << resumed.error;
    program_result whole = run_batch_tool({"-r", example_file("rulekess"), "--random", "0.3", "--seed", "5", "-s",
                                           "60x40", "-n", "300", "--stats", "s.csv", "-q"},
                                          plain.path);
    ASSERT_EQ(whole.exit_status, 0) << whole.error;
    EXPECT_EQ(fresh.list(), std::vector<std::string>{"s.csv"});
    EXPECT_EQ(read_file(fresh.file("s.csv")), read_file(plain.file("s.csv")));
}

}  // namespace
