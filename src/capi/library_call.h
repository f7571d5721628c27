// How a call of the C interface runs the engine: the engine's messages are
// kept for the caller rather than written, and a fatal end of the engine
// comes back to the call as a status rather than ending the process.
//
// While the engine still ends the process on some failures (its readers),
// the library is built with a console of its own (library_console.cpp) in
// place of the programs' (system/console.cpp): write_message appends to
// the running call's message, and end_process throws process_end, which
// run_library_call catches. Streams that the engine opened and a thrown end
// left open are closed by the call (shared library only: it wraps fopen).
// Start reading at run_library_call.
#pragma once

#include <string>

#include "capi/kessarin_exports.h"

// Called by library_console.cpp: the message of the call running on this
// thread, or nullptr outside a call (the message is then dropped).
std::string* find_call_message();

// Called by library_console.cpp's fopen and fclose wrappers.
void remember_call_stream(void* stream);
void forget_call_stream(void* stream);

namespace library_call_detail {
struct call_scope {
    call_scope(std::string* message);
    ~call_scope();
    call_scope(const call_scope&) = delete;
    call_scope& operator=(const call_scope&) = delete;
};
// The status of a fatal end of the engine, from its message.
kessarin_status classify_end(const std::string& message);
// Closes what the engine left open in this call.
void close_call_streams();
}  // namespace library_call_detail

// Runs work (returning a kessarin_status) with the engine's messages going
// into *message (cleared first). A fatal end of the engine becomes the
// status its message calls for; running out of memory becomes
// KESSARIN_NO_MEMORY. Whatever work returns, *message is "" on success.
template <typename call_work>
kessarin_status run_library_call(std::string* message, call_work work) {
    message->clear();
    kessarin_status status;
    {
        library_call_detail::call_scope scope(message);
        try {
            status = work();
        } catch (const std::bad_alloc&) {
            *message = "Not enough memory.\n";
            status = KESSARIN_NO_MEMORY;
        } catch (...) {
            // process_end from the engine's console; its message is kept.
            library_call_detail::close_call_streams();
            status = library_call_detail::classify_end(*message);
        }
    }
    if (status == KESSARIN_OK) message->clear();
    return status;
}

// Sets *message to a message of the interface's own (printf format) and
// returns status.
kessarin_status fail_call(std::string* message, kessarin_status status, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
