// The key wait on a real terminal: one key, no echo, the terminal restored
// afterwards, also when a signal ends the process during the wait.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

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

}  // namespace
