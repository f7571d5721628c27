// Failures as values (engine_error.h).
#include "system/engine_error.h"

#include <cstdarg>
#include <cstdio>

void clear_engine_error(engine_error* error) {
    error->fault = FAULT_NONE;
    error->status = 0;
    // An end at the first byte empties the message; older bytes stay behind it.
    error->message[0] = '\0';
}

int fail_with(engine_error* error, engine_fault fault, const char* format, ...) {
    if (error == nullptr) return 0;
    error->fault = fault;
    error->status = 1;
    va_list arguments;
    va_start(arguments, format);
    // Keeps at most 1023 characters and the terminator; no argument may point into error->message,
    // which is being overwritten.
    std::vsnprintf(error->message, sizeof error->message, format, arguments);
    va_end(arguments);
    return 0;
}
