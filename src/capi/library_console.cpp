// The console of the library, in place of the programs' (system/console.h):
// nothing is written to a terminal and nothing ends the process. Messages
// go to the running call (library_call.h); an end throws process_end,
// which the call catches. No key is waited for and no line read: a library
// has no person at a terminal.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "capi/library_call.h"
#include "system/console.h"

namespace {

// Appends the formatted message to the running call's message.
void keep_message(const char* format, va_list arguments) {
    std::string* message = find_call_message();
    if (message == nullptr) return;
    char text[1024];
    std::vsnprintf(text, sizeof text, format, arguments);
    message->append(text);
}

}  // namespace

void open_missing_standard_streams() {}

void write_message(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    keep_message(format, arguments);
    va_end(arguments);
}

int is_message_terminal() {
    return 0;
}

void write_output(const char*, ...) {}

void end_process(int status) {
    throw process_end{status};
}

void end_with_message(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    keep_message(format, arguments);
    va_end(arguments);
    throw process_end{1};
}

void wait_key() {}

int read_line(char* buffer, size_t size) {
    if (size > 0) buffer[0] = '\0';
    return 1;
}
