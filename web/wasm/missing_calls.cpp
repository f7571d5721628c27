// The few Linux calls that the engine makes and that emscripten's C
// library declares without having them, or has in a way that would mislead
// the engine, given here for the page's build only:
//   getrandom          random letters of temporary names: getentropy
//                      (the browser's crypto.getRandomValues)
//   openat             wrapped (web/web.mk links with --wrap=openat):
//                      O_TMPFILE refused (EOPNOTSUPP, as a file system
//                      without unnamed files does), since emscripten opens
//                      the folder itself for it and nothing could link the
//                      file in; the safe file writer then takes a named
//                      temporary file
//   madvise            wrapped (--wrap=madvise): MADV_DONTNEED refused,
//                      since emscripten's says yes and keeps the bytes; the
//                      engine then clears its planes with memset, as where
//                      any system refuses
//   sched_getaffinity  no affinity mask: the engine then asks sysconf
//   __sched_cpucount   the count behind CPU_COUNT
// and the usual umask, 022, in place of emscripten's 0777 (under which
// every file the safe file writer makes would be readable by nobody).
#include <cstddef>

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>

extern "C" int __real_openat(int folder, const char* name, int flags, ...);
extern "C" int __real_madvise(void* start, size_t length, int advice);

namespace {

// Set when the module starts, before any call of the C interface.
const mode_t EARLIER_UMASK = umask(022);

}  // namespace

extern "C" ssize_t getrandom(void* buffer, size_t length, unsigned int /*flags*/) {
    // getentropy gives at most 256 bytes a call.
    unsigned char* at = static_cast<unsigned char*>(buffer);
    for (size_t done = 0; done < length;) {
        size_t part = length - done < 256 ? length - done : 256;
        if (getentropy(at + done, part) != 0) return -1;
        done += part;
    }
    return static_cast<ssize_t>(length);
}

extern "C" int __wrap_openat(int folder, const char* name, int flags, ...) {
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    return __real_openat(folder, name, flags, mode);
}

extern "C" int __wrap_madvise(void* start, size_t length, int advice) {
    if (advice == MADV_DONTNEED) {
        errno = EINVAL;
        return -1;
    }
    return __real_madvise(start, length, advice);
}

extern "C" int sched_getaffinity(pid_t /*pid*/, size_t /*size*/, cpu_set_t* /*set*/) {
    errno = ENOSYS;
    return -1;
}

extern "C" int __sched_cpucount(size_t size, const cpu_set_t* set) {
    int count = 0;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(set);
    for (size_t i = 0; i < size; ++i) count += __builtin_popcount(bytes[i]);
    return count;
}
