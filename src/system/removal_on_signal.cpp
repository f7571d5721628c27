// The signal side of saving: a table of pending names, all removed by the
// handler.
#include "system/removal_on_signal.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace {

// The signals whose default action ends the process and that a user or a
// system sends to end a program (SIGKILL cannot be caught; an unnamed
// temporary file covers it).
constexpr int ENDING_SIGNALS[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1,
                                  SIGUSR2, SIGPIPE, SIGXCPU, SIGVTALRM, SIGPROF};
constexpr int SIGNAL_COUNT = sizeof ENDING_SIGNALS / sizeof ENDING_SIGNALS[0];

// One name that the handler may have to remove.
struct pending_name {
    volatile sig_atomic_t armed;
    int folder;
    char name[256];  // a file name in a folder holds at most 255 bytes
};

// The names and the signals' earlier actions. A signal handler can reach
// nothing else, so this is the process's only state of its own. Saves are
// begun and ended on one thread; the handler only reads.
struct pending_removals {
    pending_name names[REMOVAL_SLOTS];
    int armed_count;
    bool handled[SIGNAL_COUNT];
    struct sigaction earlier[SIGNAL_COUNT];
};
pending_removals pending;

// Runs when an ending signal arrives during saves: removes every armed name,
// then lets the signal take its default course (SA_RESETHAND restored it;
// the raised signal is delivered as soon as the handler returns).
void remove_and_end(int signal_number) {
    for (const pending_name& entry : pending.names) {
        if (entry.armed) unlinkat(entry.folder, entry.name, 0);
    }
    raise(signal_number);
}

// The set of ENDING_SIGNALS, for blocking them.
sigset_t ending_signal_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : ENDING_SIGNALS) sigaddset(&set, signal_number);
    return set;
}

// Gives the signals whose action is the default one the handler.
void install_handler() {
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

// Gives the signals that install_handler took their earlier actions back.
void restore_earlier_actions() {
    for (int i = 0; i < SIGNAL_COUNT; ++i) {
        if (pending.handled[i]) sigaction(ENDING_SIGNALS[i], &pending.earlier[i], nullptr);
        pending.handled[i] = false;
    }
}

}  // namespace

int arm_removal_on_signal(int folder, const char* name) {
    for (int slot = 0; slot < REMOVAL_SLOTS; ++slot) {
        pending_name& entry = pending.names[slot];
        if (entry.armed) continue;
        entry.folder = folder;
        std::strncpy(entry.name, name, sizeof entry.name - 1);
        entry.name[sizeof entry.name - 1] = '\0';
        std::atomic_signal_fence(std::memory_order_seq_cst);  // the name is whole before it counts
        entry.armed = 1;
        if (pending.armed_count++ == 0) install_handler();
        return slot;
    }
    return -1;
}

void disarm_removal_on_signal(int slot) {
    if (slot < 0 || slot >= REMOVAL_SLOTS || !pending.names[slot].armed) return;
    pending.names[slot].armed = 0;
    if (--pending.armed_count == 0) restore_earlier_actions();
}

sigset_t hold_ending_signals() {
    sigset_t set = ending_signal_set(), earlier;
    pthread_sigmask(SIG_BLOCK, &set, &earlier);
    return earlier;
}

void release_ending_signals(const sigset_t* earlier) { pthread_sigmask(SIG_SETMASK, earlier, nullptr); }
