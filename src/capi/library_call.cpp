// The engine's failures as the C interface's statuses (library_call.h).
#include "capi/library_call.h"

#include <cstdarg>
#include <cstdio>

// The message is copied whatever the fault is, so with FAULT_NONE the caller gets KESSARIN_OK
// along with whatever text the error held.
kessarin_status take_engine_error(std::string* message, const engine_error* error) {
    *message = error->message;
    switch (error->fault) {
        case FAULT_NONE: return KESSARIN_OK;
        case FAULT_FILE: return KESSARIN_FILE_ERROR;
        case FAULT_CONTENT: return KESSARIN_BAD_CONTENT;
        case FAULT_MEMORY: return KESSARIN_NO_MEMORY;
        case FAULT_ARGUMENT: return KESSARIN_BAD_ARGUMENT;
        case FAULT_THREADS: return KESSARIN_NO_THREADS;
    }
    // Reached only by a fault value that no case above lists; it still comes back as a failure.
    return KESSARIN_BAD_CONTENT;
}

kessarin_status fail_call(std::string* message, kessarin_status status, const char* format, ...) {
    // As large as the message of a kessarin_error: vsnprintf cuts longer text to fit and ends it
    // with a zero. Formatting here first lets an argument point into *message, which is
    // overwritten only afterwards.
    char text[sizeof(kessarin_error::message)];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    *message = text;
    return status;
}

kessarin_status take_source(const kessarin_source* source, text_source* text, std::string* message) {
    if (source == nullptr || source->name == nullptr) {
        return fail_call(message, KESSARIN_BAD_ARGUMENT, "A source without a name.\n");
    }
    *text = text_source{source->name, source->text, source->length};
    return KESSARIN_OK;
}
