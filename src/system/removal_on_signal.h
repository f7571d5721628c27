// Removing a temporary file when the process is ended by a signal: while a
// save has a temporary name in a folder, a signal that would end the process
// (Ctrl-C, SIGTERM, SIGHUP and the like) first removes that name, then ends
// the process as it would have. Used by the safe file writer; start with
// arm_removal_on_signal.
#pragma once

#include <csignal>

// Called right after a temporary name has been made in folder (an open
// folder descriptor), with the name inside it (at most 255 bytes). Signals
// whose action is the default one get a handler until
// disarm_removal_on_signal; signals that are ignored or handled by someone
// else are left alone.
void arm_removal_on_signal(int folder, const char* name);

// Called once the name is gone or has become the saved file: the signals get
// their earlier actions back.
void disarm_removal_on_signal();

// Called around the making of a temporary name so that no signal falls
// between the name's creation and arm_removal_on_signal: blocks the signals
// above in the calling thread and returns the signal mask before, which
// release_ending_signals puts back (signals that came meanwhile arrive then).
sigset_t hold_ending_signals();
void release_ending_signals(const sigset_t* earlier);
