// Failures as values: every call of the engine that can fail (a reader, the
// allocation, the thread team, a writer) fills an engine_error and returns
// 0, and leaves it to its caller what to do with it. The message is the one
// the programs write, byte for byte, line end included; status is the exit
// status the programs end with for it. Nothing of the engine writes to a
// terminal or ends the process.
#pragma once

#include <cstddef>

// What kind of failure it was, for callers that tell kinds apart (the C
// interface's statuses).
enum engine_fault {
    FAULT_NONE = 0,
    FAULT_FILE,      // a file cannot be opened, read or written
    FAULT_CONTENT,   // a rule, image or RLE text that is not one
    FAULT_MEMORY,    // a space or its step too large for memory
    FAULT_ARGUMENT,  // a size or region out of range, too many images
    FAULT_THREADS,   // the step's threads cannot be had
};

constexpr size_t ENGINE_MESSAGE_SIZE = 1024;

struct engine_error {
    engine_fault fault;
    int status;                         // the exit status a program ends with; 0 when none
    char message[ENGINE_MESSAGE_SIZE];  // "" when none; cut to fit, never overrun
};

// Makes error say "no failure".
void clear_engine_error(engine_error* error);

// Called where a failure is found: fills error (when not null) with fault,
// status 1 and the formatted message. Returns 0, so that a failing call
// can end with `return fail_with(...)`.
int fail_with(engine_error* error, engine_fault fault, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
