// The signal side of saving: one pending name, removed by the handler.
#include "system/removal_on_signal.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace {

// The signals whose default action ends the process and that a user or a
// system sends to end a program (SIGKILL cannot be caught; an unnamed
// temporary file covers it).
constexpr int ENDING_SIGNALS[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1,
                                  SIGUSR2, SIGPIPE, SIGXCPU, SIGVTALRM, SIGPROF};
constexpr int SIGNAL_COUNT = sizeof ENDING_SIGNALS / sizeof ENDING_SIGNALS[0];

// The one name that a handler may have to remove. A signal handler can
// reach nothing else, so this is the process's only state of its own; a
// save runs on one thread, so one name is enough.
struct pending_removal {
    volatile sig_atomic_t armed;
    int folder;
    char name[256];  // a file name in a folder holds at most 255 bytes
    bool handled[SIGNAL_COUNT];
    struct sigaction earlier[SIGNAL_COUNT];
};
pending_removal pending;

// Runs when an ending signal arrives during a save: removes the name, then
// lets the signal take its default course (SA_RESETHAND restored it; the
// raised signal is delivered as soon as the handler returns).
void remove_and_end(int signal_number) {
    if (pending.armed) unlinkat(pending.folder, pending.name, 0);
    raise(signal_number);
}

// The set of ENDING_SIGNALS, for blocking them.
sigset_t ending_signal_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : ENDING_SIGNALS) sigaddset(&set, signal_number);
    return set;
}

}  // namespace

void arm_removal_on_signal(int folder, const char* name) {
    pending.folder = folder;
    std::strncpy(pending.name, name, sizeof pending.name - 1);
    pending.name[sizeof pending.name - 1] = '\0';
    pending.armed = 1;
    struct sigaction handler = {};
    handler.sa_handler = remove_and_end;
    handler.sa_flags = SA_RESETHAND;
    sigfillset(&handler.sa_mask);  // nothing else runs in between
    for (int i = 0; i < SIGNAL_COUNT; ++i) {
        struct sigaction current;
        sigaction(ENDING_SIGNALS[i], nullptr, &current);
        pending.handled[i] = current.sa_handler == SIG_DFL && !(current.sa_flags & SA_SIGINFO);
        if (pending.handled[i]) sigaction(ENDING_SIGNALS[i], &handler, &pending.earlier[i]);
    }
}

void disarm_removal_on_signal() {
    for (int i = 0; i < SIGNAL_COUNT; ++i) {
        if (pending.handled[i]) sigaction(ENDING_SIGNALS[i], &pending.earlier[i], nullptr);
        pending.handled[i] = false;
    }
    pending.armed = 0;
}

sigset_t hold_ending_signals() {
    sigset_t set = ending_signal_set(), earlier;
    pthread_sigmask(SIG_BLOCK, &set, &earlier);
    return earlier;
}

void release_ending_signals(const sigset_t* earlier) { pthread_sigmask(SIG_SETMASK, earlier, nullptr); }
