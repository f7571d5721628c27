// A handler that only stores the signal's number; async-signal-safe.
#include "batch/checkpoint_signals.h"

#include <csignal>

namespace {

volatile sig_atomic_t ending_signal = 0;
constexpr int CAUGHT_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP, SIGUSR1};

// The first signal is noted; the second ends the process by its default
// action at once (a run stuck in a write still ends).
void note_signal(int signal_number) {
    if (ending_signal != 0) {
        std::signal(signal_number, SIG_DFL);
        std::raise(signal_number);
        return;
    }
    ending_signal = signal_number;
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
