// The few Linux calls that the engine and its C interface make and that
// emscripten's C library declares without having them (or has in a way
// that cannot be read), given here for the page's build only. Each does
// what the engine needs of it in a browser:
//   getrandom          random letters of temporary names: getentropy
//                      (the browser's crypto.getRandomValues)
//   memfd_create       an unnamed file for a text given in memory: a file
//                      of the in-memory file system, which is then read as
//                      /proc/self/fd/N
//   fopen, open        wrapped (web/web.mk links with --wrap=fopen,open,
//                      openat): /proc/self/fd/N of such a file opens the
//                      file itself, since emscripten's /proc/self/fd
//                      entries can be read as links only; such files are
//                      removed by a later memfd_create once closed
//   openat             O_TMPFILE refused (EOPNOTSUPP, as a file system
//                      without unnamed files does): emscripten opens the
//                      folder itself for it, and nothing could link the
//                      file in; the safe file writer then takes a named
//                      temporary file
//   sched_getaffinity  no affinity mask: the engine then asks sysconf
//   __sched_cpucount   the count behind CPU_COUNT
// and the usual umask, 022, in place of emscripten's 0777 (under which
// every file the safe file writer makes would be readable by nobody).
#include <cstddef>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/random.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

extern "C" FILE* __real_fopen(const char* name, const char* mode);
extern "C" int __real_open(const char* name, int flags, ...);
extern "C" int __real_openat(int folder, const char* name, int flags, ...);

namespace {

// The files memfd_create made, with their descriptors.
struct memory_file {
    int descriptor;
    std::string path;
};
std::mutex memory_files_lock;
std::vector<memory_file> memory_files;
constexpr char DESCRIPTOR_FOLDER[] = "/proc/self/fd/";

// Set when the module starts, before any call of the C interface.
const mode_t EARLIER_UMASK = umask(022);

// Removes the files whose descriptor is closed (a descriptor given again
// to another file keeps its old file a while longer, no more).
void remove_closed_memory_files() {
    for (size_t i = 0; i < memory_files.size();) {
        if (fcntl(memory_files[i].descriptor, F_GETFD) == -1 && errno == EBADF) {
            unlink(memory_files[i].path.c_str());
            memory_files.erase(memory_files.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

// The name to open for name: the file behind /proc/self/fd/N when
// memfd_create made it, name itself otherwise.
std::string name_to_open(const char* name) {
    size_t prefix = sizeof DESCRIPTOR_FOLDER - 1;
    if (std::strncmp(name, DESCRIPTOR_FOLDER, prefix) != 0) return name;
    char* end = nullptr;
    long descriptor = std::strtol(name + prefix, &end, 10);
    if (end == name + prefix || *end != '\0') return name;
    std::lock_guard<std::mutex> hold(memory_files_lock);
    for (const memory_file& file : memory_files) {
        if (file.descriptor == descriptor) return file.path;
    }
    return name;
}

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

extern "C" int memfd_create(const char* /*name*/, unsigned int /*flags*/) {
    std::lock_guard<std::mutex> hold(memory_files_lock);
    remove_closed_memory_files();
    static unsigned made = 0;
    char path[64];
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::snprintf(path, sizeof path, "/tmp/.kessarin-memfd-%u", made++);
        int descriptor = __real_open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor >= 0) {
            memory_files.push_back({descriptor, path});
            return descriptor;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

extern "C" FILE* __wrap_fopen(const char* name, const char* mode) {
    return __real_fopen(name_to_open(name).c_str(), mode);
}

extern "C" int __wrap_open(const char* name, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    return __real_open(name_to_open(name).c_str(), flags, mode);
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
    return __real_openat(folder, name_to_open(name).c_str(), flags, mode);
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
