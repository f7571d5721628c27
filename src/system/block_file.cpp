// Block reading of files through the system's descriptors.
#include "system/block_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

int open_block_file(block_file* file, const char* name) {
    do {
        file->descriptor = open(name, O_RDONLY | O_CLOEXEC);
    } while (file->descriptor < 0 && errno == EINTR);
    return file->descriptor >= 0;
}

ptrdiff_t read_block(block_file* file, unsigned char* buffer, size_t size) {
    while (true) {
        ssize_t count = read(file->descriptor, buffer, size);
        if (count >= 0) return count;
        if (errno != EINTR) return -1;  // a signal that was handled is no failure: read again
    }
}

void close_block_file(block_file* file) {
    if (file->descriptor >= 0) close(file->descriptor);
    file->descriptor = -1;
}
