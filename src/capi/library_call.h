// How a call of the C interface turns the engine's failures into its own:
// the engine returns an engine_error (message and kind), which becomes the
// call's status and the message kessarin_last_error gives; the
// interface's own checks fail the same way (fail_call). Nothing of the
// engine or of the interface ends the process, writes to a terminal or
// throws past the C boundary (run_library_call keeps a lack of memory in
// the interface's own containers a status too). Start reading at
// take_engine_error.
#pragma once

#include <new>
#include <string>

#include "capi/kessarin_exports.h"
#include "system/engine_error.h"
#include "system/text_file.h"

// The status of the engine's failure, its message into *message.
kessarin_status take_engine_error(std::string* message, const engine_error* error);

// Sets *message to a message of the interface's own (printf format) and
// returns status.
kessarin_status fail_call(std::string* message, kessarin_status status, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// A kessarin_source as the engine's readers take it; KESSARIN_BAD_ARGUMENT
// with its message when the source or its name is missing.
kessarin_status take_source(const kessarin_source* source, text_source* text, std::string* message);

// Runs work (returning a kessarin_status) with *message cleared first;
// running out of memory in the interface's own containers becomes
// KESSARIN_NO_MEMORY. Whatever work returns, *message is "" on success.
template <typename call_work>
kessarin_status run_library_call(std::string* message, call_work work) {
    message->clear();
    kessarin_status status;
    try {
        status = work();
    } catch (const std::bad_alloc&) {
        *message = "Not enough memory.\n";
        status = KESSARIN_NO_MEMORY;
    }
    if (status == KESSARIN_OK) message->clear();
    return status;
}
