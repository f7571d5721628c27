// A library to preload into a program (LD_PRELOAD) that plays another
// process saving the same file at the worst moment: at the first openat()
// for writing of the name in KESSARIN_REPLACE_ON_OPEN, the file named by
// KESSARIN_REPLACE_WITH (in the same folder) is renamed over it just before
// the open, so that the name stands for another file than a check made
// just before had found. Every other call goes through unchanged.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <sys/types.h>

#include <cstdlib>
#include <cstring>

namespace {

using openat_function = int (*)(int, const char*, int, ...);

bool replaced = false;

// Called by both openat and openat64 before the real call.
void replace_once(int folder, const char* name, int flags) {
    const char* wanted = std::getenv("KESSARIN_REPLACE_ON_OPEN");
    const char* with = std::getenv("KESSARIN_REPLACE_WITH");
    if (replaced || wanted == nullptr || with == nullptr || (flags & O_ACCMODE) != O_WRONLY) return;
    if (std::strcmp(name, wanted) != 0) return;
    replaced = true;
    renameat(folder, with, folder, name);
}

// The real function of that name, found once.
int call_real(const char* symbol, int folder, const char* name, int flags, mode_t mode) {
    auto real = reinterpret_cast<openat_function>(dlsym(RTLD_NEXT, symbol));
    return real(folder, name, flags, mode);
}

}  // namespace

extern "C" int openat(int folder, const char* name, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    replace_once(folder, name, flags);
    return call_real("openat", folder, name, flags, mode);
}

extern "C" int openat64(int folder, const char* name, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    replace_once(folder, name, flags);
    return call_real("openat64", folder, name, flags, mode);
}
