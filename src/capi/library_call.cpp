// The running call of each thread: where its messages go and which streams
// it holds open. Thread-local, so that handles on different threads never
// meet; nothing outlives a call.
#include "capi/library_call.h"

#include <cstdarg>
#include <cstdio>
#include <new>

namespace {

constexpr int MOST_CALL_STREAMS = 8;  // the readers hold one or two at once

struct running_call {
    std::string* message;
    void* streams[MOST_CALL_STREAMS];
};

thread_local running_call current_call = {};

}  // namespace

std::string* find_call_message() {
    return current_call.message;
}

void remember_call_stream(void* stream) {
    if (current_call.message == nullptr) return;
    for (void*& slot : current_call.streams) {
        if (slot == nullptr) {
            slot = stream;
            return;
        }
    }
}

void forget_call_stream(void* stream) {
    for (void*& slot : current_call.streams) {
        if (slot == stream) slot = nullptr;
    }
}

namespace library_call_detail {

call_scope::call_scope(std::string* message) {
    current_call = {};
    current_call.message = message;
}

call_scope::~call_scope() {
    current_call = {};
}

void close_call_streams() {
    for (void*& slot : current_call.streams) {
        if (slot != nullptr) {
            FILE* stream = static_cast<FILE*>(slot);
            slot = nullptr;
            std::fclose(stream);
        }
    }
}

kessarin_status classify_end(const std::string& message) {
    auto has = [&](const char* words) { return message.find(words) != std::string::npos; };
    if (message.rfind("Not enough memory", 0) == 0) return KESSARIN_NO_MEMORY;
    if (has("threads cannot be started")) return KESSARIN_NO_THREADS;
    if (has("\" cannot be ") || has(" cannot be read") || has(" cannot be written")) return KESSARIN_FILE_ERROR;
    if (has("sticks out from the space") || message.rfind("Too many image files", 0) == 0) {
        return KESSARIN_BAD_ARGUMENT;
    }
    return KESSARIN_BAD_CONTENT;
}

}  // namespace library_call_detail

kessarin_status fail_call(std::string* message, kessarin_status status, const char* format, ...) {
    char text[sizeof(kessarin_error::message)];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    *message = text;
    return status;
}
