// The wrappers of fopen and fclose that the shared library is linked with
// (-Wl,--wrap=fopen,--wrap=fclose): streams opened during a call are
// remembered, so that a thrown end closes the ones its reader left open.
// Not in the static archive, whose users link it without the wrapping.
#include <cstdio>

#include "capi/library_call.h"

extern "C" FILE* __real_fopen(const char* name, const char* mode);
extern "C" int __real_fclose(FILE* stream);

extern "C" FILE* __wrap_fopen(const char* name, const char* mode) {
    FILE* stream = __real_fopen(name, mode);
    if (stream != nullptr) remember_call_stream(stream);
    return stream;
}

extern "C" int __wrap_fclose(FILE* stream) {
    forget_call_stream(stream);
    return __real_fclose(stream);
}
