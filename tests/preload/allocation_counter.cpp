// A library to preload into the kessarin binary (LD_PRELOAD) that counts
// every heap allocation of the process and, when the process ends, writes
// the count to the file named by KESSARIN_ALLOCATIONS. Two runs that differ
// only in how many generations they compute must show the same count: then
// nothing is allocated after start-up.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* pointer, size_t size);
extern "C" void* __libc_memalign(size_t alignment, size_t size);

namespace {

std::atomic<unsigned long> allocations{0};

// Writes the count when the process ends, whichever way exit() is reached.
struct count_writer {
    ~count_writer() {
        const char* path = std::getenv("KESSARIN_ALLOCATIONS");
        if (path == nullptr) return;
        char text[32];
        int length = std::snprintf(text, sizeof text, "%lu\n", allocations.load());
        int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return;
        if (write(fd, text, static_cast<size_t>(length)) < 0) {
        }
        close(fd);
    }
} writer;

}  // namespace

extern "C" void* malloc(size_t size) {
    ++allocations;
    return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size) {
    ++allocations;
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* pointer, size_t size) {
    ++allocations;
    return __libc_realloc(pointer, size);
}

extern "C" void* memalign(size_t alignment, size_t size) {
    ++allocations;
    return __libc_memalign(alignment, size);
}

extern "C" int posix_memalign(void** result, size_t alignment, size_t size) {
    ++allocations;
    *result = __libc_memalign(alignment, size);
    return *result != nullptr ? 0 : 12;  // ENOMEM
}

extern "C" void* aligned_alloc(size_t alignment, size_t size) {
    ++allocations;
    return __libc_memalign(alignment, size);
}
