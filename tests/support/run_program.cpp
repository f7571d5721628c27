// Runs the kessarin binary in a child process with pipes on all three
// standard streams; poll() drains output and error while input is fed, so a
// child that writes much never blocks.
#include "support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// Monotonic seconds, for the time-out.
double now_seconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// In the child: wires the pipes to the standard streams and runs the binary.
[[noreturn]] void exec_child(const char* binary, const std::vector<std::string>& args,
                             const std::vector<std::pair<std::string, std::string>>& env,
                             const std::string& working_dir, int in_fd, int out_fd, int err_fd) {
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    // The last argument 1 replaces a variable that is already set, so of two entries with one name
    // the later wins.
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    // The folder changes before execv, so a relative binary path is looked up from working_dir.
    // Status 126 tells a failed chdir from 127, a failed execv; _exit leaves out the exit handlers
    // and stdio buffers inherited from the test.
    if (!working_dir.empty() && chdir(working_dir.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    execv(binary, argv.data());
    _exit(127);
}

}  // namespace

program_result run_kessarin(const std::vector<std::string>& args, const std::string& stdin_text,
                            const std::vector<std::pair<std::string, std::string>>& env,
                            const std::string& working_dir, int timeout_seconds) {
    return run_binary(KESSARIN_BINARY, args, stdin_text, env, working_dir, timeout_seconds);
}

program_result run_binary(const char* binary, const std::vector<std::string>& args,
                          const std::string& stdin_text,
                          const std::vector<std::pair<std::string, std::string>>& env,
                          const std::string& working_dir, int timeout_seconds) {
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0) std::abort();
    pid_t child = fork();
    if (child < 0) std::abort();
    if (child == 0) {
        // If the child kept this write end, it would never see the end of its own standard input.
        close(in_pipe[1]);
        close(out_pipe[0]);
        close(err_pipe[0]);
        exec_child(binary, args, env, working_dir, in_pipe[0], out_pipe[1], err_pipe[1]);
    }
    // The parent drops the child's ends; holding a write end of the output pipes would keep the
    // loop below from ever reading their end.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    // A child may exit without reading its input; with SIGPIPE ignored the write returns -1
    // instead of killing the test. The setting stays for the whole process.
    signal(SIGPIPE, SIG_IGN);
    // poll only promises room for some bytes, and a blocking write of the rest could hang while
    // the child waits for its output to be read.
    fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);

    program_result result{0, "", ""};
    size_t fed = 0;
    int in_fd = in_pipe[1];
    if (stdin_text.empty()) {
        close(in_fd);
        in_fd = -1;
    }
    bool out_open = true, err_open = true;
    const double deadline = now_seconds() + timeout_seconds;
    bool killed = false;
    // The loop ends when both outputs have closed, not when the child exits, so what is left in
    // the pipes is still collected after a kill.
    while (out_open || err_open) {
        if (!killed && now_seconds() > deadline) {
            kill(child, SIGKILL);
            killed = true;
        }
        pollfd fds[3] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}, {in_fd, POLLOUT, 0}};
        // poll skips a negative descriptor, which also covers in_fd once it is -1.
        if (!out_open) fds[0].fd = -1;
        if (!err_open) fds[1].fd = -1;
        // Waking after at most 100 ms keeps the deadline checked even when the child is silent.
        poll(fds, 3, 100);
        char buffer[65536];
        for (int i = 0; i < 2; ++i) {
            // A closed pipe may report only POLLHUP; the read then returns 0 and marks the stream
            // as done.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                (i == 0 ? result.output : result.error).append(buffer, static_cast<size_t>(got));
            } else {
                (i == 0 ? out_open : err_open) = false;
            }
        }
        if (in_fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t put = write(in_fd, stdin_text.data() + fed, stdin_text.size() - fed);
            // A write may take only a part: after 65536 of 100000 bytes, fed is 65536 and the
            // other 34464 wait for later rounds.
            if (put > 0) fed += static_cast<size_t>(put);
            if (put < 0 || fed == stdin_text.size()) {
                close(in_fd);
                in_fd = -1;
            }
        }
    }
    if (in_fd >= 0) close(in_fd);
    close(out_pipe[0]);
    close(err_pipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed at the time-out (SIGKILL, 9) gives 137.
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}
