// A handler that only stores the signal's number and when it came;
// async-signal-safe (clock_gettime is).
#include "batch/checkpoint_signals.h"

#include <csignal>
#include <ctime>

namespace {

volatile sig_atomic_t ending_signal = 0;
volatile sig_atomic_t first_second = 0;  // monotonic seconds of the first signal
constexpr int CAUGHT_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP, SIGUSR1};

sig_atomic_t read_seconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<sig_atomic_t>(now.tv_sec);
}

// The first signal is noted; one more, a second or more after it, ends the
// process by its default action at once (a run stuck in a write still
// ends). Copies of the first that come with it, as when a scheduler
// signals every process of a task and a script passes the signal on too,
// are taken as the same.
void note_signal(int signal_number) {
    if (ending_signal == 0) {
        ending_signal = signal_number;
        first_second = read_seconds();
        return;
    }
    if (read_seconds() - first_second < 2) return;
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

}  // namespace

void catch_ending_signals() {
    struct sigaction action = {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal_number : CAUGHT_SIGNALS) {
        // An ignored signal (SIGHUP under nohup) stays ignored.
        struct sigaction earlier;
        if (sigaction(signal_number, nullptr, &earlier) == 0 && earlier.sa_handler == SIG_IGN) continue;
        sigaction(signal_number, &action, nullptr);
    }
}

int take_ending_signal() { return ending_signal; }

void end_by_signal(int signal_number) {
    std::signal(signal_number, SIG_DFL);
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, signal_number);
    sigprocmask(SIG_UNBLOCK, &mask, nullptr);
    std::raise(signal_number);
}
