// The key wait on a real terminal: one key, no echo, the terminal restored
// afterwards, also when a signal ends the process during the wait; a key
// of several bytes taken whole, so none of it starts the next typed name;
// and a stop during the wait (Ctrl-Z, then fg) that gives the shell its
// line mode and takes key mode back on continuing.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/temp_folder.h"

namespace {

// Reads what the terminal shows until it contains text or five seconds pass.
std::string read_until(int master, const std::string& text) {
    std::string seen;
    for (int i = 0; i < 500 && seen.find(text) == std::string::npos; ++i) {
        pollfd fd = {master, POLLIN, 0};
        if (poll(&fd, 1, 10) > 0) {
            char buffer[512];
            ssize_t got = read(master, buffer, sizeof buffer);
            if (got <= 0) break;
            seen.append(buffer, static_cast<size_t>(got));
        }
    }
    return seen;
}

// Waits up to five seconds for the terminal's echo to be switched off by the
// key wait; returns whether it was.
bool wait_for_echo_off(int master) {
    for (int i = 0; i < 500; ++i) {
        termios settings{};
        tcgetattr(master, &settings);
        if ((settings.c_lflag & ECHO) == 0) return true;
        usleep(10000);
    }
    return false;
}

// Starts kessarin on a new terminal with a rejected option, so that it waits
// for a key, and a missing rule file, so that it ends after the key.
pid_t start_on_terminal(int* master) {
    static const std::string missing = get_program_temp_folder() / "missing";
    pid_t child = forkpty(master, nullptr, nullptr, nullptr);
    if (child == 0) {
        execl(KESSARIN_BINARY, KESSARIN_BINARY, "-bogus", "-rule", missing.c_str(), nullptr);
        _exit(127);
    }
    return child;
}

TEST(KeyWaitTerminal, OneKeyWithoutEchoThenTheTerminalIsRestored) {
    int master = -1;
    pid_t child = start_on_terminal(&master);
    ASSERT_GT(child, 0);
    std::string before = read_until(master, "Press any key.");
    ASSERT_NE(before.find("Press any key."), std::string::npos) << before;
    ASSERT_TRUE(wait_for_echo_off(master));
    // A key that no message holds, nor the random name of the test's folder.
    ASSERT_EQ(write(master, "~", 1), 1);
    std::string after = read_until(master, "cannot be opened");
    EXPECT_NE(after.find("cannot be opened"), std::string::npos) << after;
    EXPECT_EQ(after.find('~'), std::string::npos) << "the key was echoed: " << after;
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    close(master);
}

TEST(KeyWaitTerminal, ASignalDuringTheWaitRestoresEcho) {
    int master = -1;
    pid_t child = start_on_terminal(&master);
    ASSERT_GT(child, 0);
    read_until(master, "Press any key.");
    ASSERT_TRUE(wait_for_echo_off(master));
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    termios after{};
    tcgetattr(master, &after);
    EXPECT_NE(after.c_lflag & ECHO, 0u);
    EXPECT_NE(after.c_lflag & ICANON, 0u);
    close(master);
}

// Starts kessarin on a new terminal in folder, with a rejected option (a
// key wait at start-up) and the memory driver running script; the rule and
// image are the default example's.
pid_t start_saving_on_terminal(int* master, const std::string& folder, const std::string& script) {
    write_file(folder + "/events", script);
    pid_t child = forkpty(master, nullptr, nullptr, nullptr);
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        setenv("GRX20DRV", "memory", 1);
        setenv("GRX20EVENTS", "events", 1);
        execl(KESSARIN_BINARY, KESSARIN_BINARY, "-bogus", "-rule", KESSARIN_SOURCE_DIR "/examples/rulekess",
              "-image", KESSARIN_SOURCE_DIR "/examples/13-2.img", nullptr);
        _exit(127);
    }
    return child;
}

// Waits up to five seconds for child to end, then kills it (and its
// process group: a job of the stand-in shell) so a failing case cannot
// hang the test; returns its wait status.
int wait_or_kill(pid_t child, pid_t group = 0) {
    int status = 0;
    for (int i = 0; i < 500; ++i) {
        if (waitpid(child, &status, WNOHANG) == child) return status;
        usleep(10000);
    }
    ADD_FAILURE() << "still running after five seconds: killed";
    if (group > 0) kill(-group, SIGKILL);
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return status;
}

// Answers the key wait that the terminal shows next with key, once the wait
// has taken the terminal.
void press_at_key_wait(int master, const std::string& key) {
    std::string shown = read_until(master, "Press any key.");
    ASSERT_NE(shown.find("Press any key."), std::string::npos) << shown;
    ASSERT_TRUE(wait_for_echo_off(master));
    ASSERT_EQ(write(master, key.data(), key.size()), static_cast<ssize_t>(key.size()));
}

// Types name and Enter at the save dialog's prompt.
void type_name(int master, const std::string& name) {
    std::string shown = read_until(master, "File name? ");
    ASSERT_NE(shown.find("File name? "), std::string::npos) << shown;
    std::string line = name + "\n";
    ASSERT_EQ(write(master, line.data(), line.size()), static_cast<ssize_t>(line.size()));
}

// A key that sends several bytes is taken whole at each key wait: after the
// rejected option and after each save, so that the two names typed later
// are the files written, with nothing of the key in front of them.
TEST(KeyWaitTerminal, AKeyOfSeveralBytesIsTakenWhole) {
    struct key_case {
        const char* name;
        std::string bytes;
    };
    const key_case keys[] = {{"a letter", "k"},           {"Right arrow", "\x1b[C"}, {"Up arrow", "\x1b[A"},
                             {"F1", "\x1bOP"},            {"Page Up", "\x1b[5~"},    {"F5", "\x1b[15~"},
                             {"e acute in UTF-8", "\xc3\xa9"}, {"Escape alone", "\x1b"}};
    for (const key_case& key : keys) {
        SCOPED_TRACE(key.name);
        temp_folder folder;
        int master = -1;
        pid_t child = start_saving_on_terminal(&master, folder.path(), "key s\nkey s\nend\n");
        ASSERT_GT(child, 0);
        press_at_key_wait(master, key.bytes);
        type_name(master, "one.img");
        press_at_key_wait(master, key.bytes);
        type_name(master, "two.img");
        press_at_key_wait(master, key.bytes);
        int status = wait_or_kill(child);
        close(master);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"events", "one.img", "two.img"}));
        EXPECT_EQ(read_file(folder / "one.img"), read_file(folder / "two.img"));
    }
}

// Pipes between the test and the stand-in shell of a stopped job.
struct job_pipes {
    int stopped[2];  // the shell reports the job's stop, then its continuing
    int resume[2];   // the test lets the shell bring the job back
};

// In the first child of forkpty: acts as a shell running kessarin as its
// foreground job. When the job stops, the shell takes the terminal back,
// reports, waits for the test's word, puts its own line mode back on the
// terminal as shells do, brings the job to the foreground again (fg) and
// reports again.
[[noreturn]] void run_stand_in_shell(job_pipes* pipes, const std::string& missing_rule) {
    signal(SIGTTOU, SIG_IGN);  // the shell sets the terminal's foreground from its own group
    termios line_mode{};
    tcgetattr(STDIN_FILENO, &line_mode);
    pid_t job = fork();
    if (job == 0) {
        setpgid(0, 0);
        tcsetpgrp(STDIN_FILENO, getpid());
        signal(SIGTTOU, SIG_DFL);
        execl(KESSARIN_BINARY, KESSARIN_BINARY, "-bogus", "-rule", missing_rule.c_str(), nullptr);
        _exit(127);
    }
    setpgid(job, job);
    tcsetpgrp(STDIN_FILENO, job);
    int status = 0;
    waitpid(job, &status, WUNTRACED);
    if (WIFSTOPPED(status)) {
        tcsetpgrp(STDIN_FILENO, getpgrp());
        char word = 's';
        if (write(pipes->stopped[1], &word, 1) != 1) _exit(125);
        if (read(pipes->resume[0], &word, 1) != 1) _exit(125);
        tcsetattr(STDIN_FILENO, TCSANOW, &line_mode);
        tcsetpgrp(STDIN_FILENO, job);
        kill(-job, SIGCONT);
        if (write(pipes->stopped[1], &word, 1) != 1) _exit(125);  // in line mode, continued
        waitpid(job, &status, 0);
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

// Whether a byte comes on fd within five seconds.
bool wait_for_byte(int fd) {
    pollfd ready = {fd, POLLIN, 0};
    char byte;
    return poll(&ready, 1, 5000) > 0 && read(fd, &byte, 1) == 1;
}

// A stop during the key wait: Ctrl-Z typed on the terminal, which the key
// wait sees coming and answers by putting the terminal back before it stops,
// or SIGSTOP from outside, which it cannot see. Either way, once the job is
// in the foreground again the key wait has its key mode back: the key is
// taken at once and not echoed.
TEST(KeyWaitTerminal, AfterAStopTheWaitTakesItsKeyModeBack) {
    struct stop_case {
        const char* name;
        bool ctrl_z;  // typed on the terminal; otherwise SIGSTOP to the job
    };
    const stop_case cases[] = {{"Ctrl-Z", true}, {"SIGSTOP from outside", false}};
    for (const stop_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_folder folder;
        job_pipes pipes;
        ASSERT_EQ(pipe(pipes.stopped), 0);
        ASSERT_EQ(pipe(pipes.resume), 0);
        int master = -1;
        pid_t shell = forkpty(&master, nullptr, nullptr, nullptr);
        if (shell == 0) run_stand_in_shell(&pipes, folder / "missing");
        ASSERT_GT(shell, 0);
        close(pipes.stopped[1]);
        close(pipes.resume[0]);
        std::string before = read_until(master, "Press any key.");
        ASSERT_NE(before.find("Press any key."), std::string::npos) << before;
        ASSERT_TRUE(wait_for_echo_off(master));
        pid_t job = tcgetpgrp(master);
        ASSERT_GT(job, 0);
        if (c.ctrl_z) {
            ASSERT_EQ(write(master, "\x1a", 1), 1);
        } else {
            kill(-job, SIGSTOP);
        }
        ASSERT_TRUE(wait_for_byte(pipes.stopped[0])) << "the job did not stop";
        termios stopped{};
        tcgetattr(master, &stopped);
        if (c.ctrl_z) {
            EXPECT_NE(stopped.c_lflag & ECHO, 0u) << "the terminal stayed in key mode while stopped";
            EXPECT_NE(stopped.c_lflag & ICANON, 0u);
        }
        ASSERT_EQ(write(pipes.resume[1], "c", 1), 1);
        ASSERT_TRUE(wait_for_byte(pipes.stopped[0])) << "the job was not continued";
        EXPECT_TRUE(wait_for_echo_off(master)) << "no key mode after fg";
        ASSERT_EQ(write(master, "~", 1), 1);
        std::string after = read_until(master, "cannot be opened");
        EXPECT_NE(after.find("cannot be opened"), std::string::npos) << after;
        EXPECT_EQ(after.find('~'), std::string::npos) << "the key was echoed: " << after;
        int status = wait_or_kill(shell, job);
        EXPECT_EQ(WEXITSTATUS(status), 1);
        close(master);
        close(pipes.stopped[0]);
        close(pipes.resume[1]);
    }
}

// Ctrl-Z where no shell could take the terminal over: the program leads
// its own session, so the system drops the stop. The wait must go on in
// key mode, not in the line mode it put back for the shell.
TEST(KeyWaitTerminal, ACtrlZThatCannotStopLeavesTheWaitInKeyMode) {
    int master = -1;
    pid_t child = start_on_terminal(&master);
    ASSERT_GT(child, 0);
    read_until(master, "Press any key.");
    ASSERT_TRUE(wait_for_echo_off(master));
    ASSERT_EQ(write(master, "\x1a", 1), 1);
    usleep(200000);  // the handler runs at once; this leaves it ample time
    EXPECT_TRUE(wait_for_echo_off(master));
    ASSERT_EQ(write(master, "~", 1), 1);
    std::string after = read_until(master, "cannot be opened");
    EXPECT_NE(after.find("cannot be opened"), std::string::npos) << after;
    EXPECT_EQ(after.find('~'), std::string::npos) << "the key was echoed: " << after;
    int status = wait_or_kill(child);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    close(master);
}

}  // namespace
