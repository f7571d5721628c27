// The signals that end a checkpointed run (SIGTERM, SIGINT, SIGHUP, and
// SIGUSR1, which schedulers send ahead of a time limit): the first is only
// noted, so that the run writes its checkpoint after the generation under
// way and then ends as that signal would have ended it; another one, two
// seconds or more later, ends the process at once. Start reading at
// catch_ending_signals.
#pragma once

// Called once before the first generation of a run with --checkpoint.
void catch_ending_signals();

// The signal that came, or 0 while none has.
int take_ending_signal();

// Called after the last checkpoint: the signal's own action back, and the
// signal raised again, so that the process ends by it. Returns only when
// the signal does not end the process.
void end_by_signal(int signal_number);
