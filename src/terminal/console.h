// The console: messages on standard error, the usage text on standard
// output, the wait for one key press without echo, and the reading of one
// line. Every message meant for the user goes through here, and so does
// every fatal end.
//
// The key wait and the line read take their bytes from the same buffered
// standard input, in order, so a script can answer both.
#pragma once

#include <cstddef>

#include "system/engine_error.h"

// Called first thing at start-up: each of the descriptors 0 to 2 that is
// closed gets /dev/null, so that no file the program opens later takes the
// place of a standard stream (a script read as typed input, a message
// written into a file or a connection).
void open_missing_standard_streams();

// Writes a formatted message to standard error at once. A message that
// cannot be written is lost; the run goes on.
void write_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Returns 1 when standard error, where the messages go, is a terminal: for
// front ends that show progress only to a person watching.
int is_message_terminal();

// Writes a formatted text to standard output at once.
void write_output(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Ends the process with status. Every end of the program but the kit's own
// goes through here; a fuzzing build (KESSARIN_FUZZING) throws a
// process_end instead, so that one input's fatal end does not end the fuzzer.
[[noreturn]] void end_process(int status);

struct process_end {
    int status;
};

// Writes a formatted message to standard error and ends the process with
// status 1. Used for every fatal condition; it never returns.
[[noreturn]] void end_with_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Called by a front end when the engine returned a failure: writes its
// message to standard error and ends the process with its status.
[[noreturn]] void end_on_engine_error(const engine_error* error);

// Waits for one key press. On a terminal the key is read without echo, all
// of its bytes are taken (an arrow sends several), and the terminal is
// restored afterwards; a signal that ends the process during the wait
// restores it too, and Ctrl-Z restores it while the process is stopped and
// takes key mode back when it continues. Otherwise one byte is read, and
// the end of input returns at once. The key is thrown away.
void wait_key();

// Reads one line into buffer (size bytes, at least 1): at most size - 1
// characters are kept, the rest of a longer line is read and discarded up
// to its end, and the line end is not kept. End of input before any
// character gives an empty line. Returns 1 when the whole line was kept and
// 0 when it was cut.
int read_line(char* buffer, size_t size);
