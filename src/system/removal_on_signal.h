// Removing temporary files when the process is ended by a signal: while
// saves have temporary names in folders, a signal that would end the
// process (Ctrl-C, SIGTERM, SIGHUP and the like) first removes every one of
// those names, then ends the process as it would have. Used by the safe
// file writer, which may have several saves open at once (a run's
// statistics file stays open while each sample's files are saved); start
// with arm_removal_on_signal.
#pragma once

#include <csignal>

// How many names can be armed at once; a save beyond them is not covered.
constexpr int REMOVAL_SLOTS = 16;

// Called right after a temporary name has been made in folder (an open
// folder descriptor), with the name inside it (at most 255 bytes). Returns
// the slot to pass to disarm_removal_on_signal, or -1 when all slots are
// taken. While any name is armed, signals whose action was the default one
// have a handler; signals that are ignored or handled by someone else are
// left alone.
int arm_removal_on_signal(int folder, const char* name);

// Called once the name of slot is gone or has become the saved file (a slot
// of -1 is ignored). When it was the last armed name, the signals get their
// earlier actions back.
void disarm_removal_on_signal(int slot);

// Called around the making of a temporary name so that no signal falls
// between the name's creation and arm_removal_on_signal: blocks the signals
// above in the calling thread and returns the signal mask before, which
// release_ending_signals puts back (signals that came meanwhile arrive then).
sigset_t hold_ending_signals();
void release_ending_signals(const sigset_t* earlier);
