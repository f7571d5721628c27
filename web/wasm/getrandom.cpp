// getrandom for emscripten's C library, which declares it in
// <sys/random.h> but has only getentropy (the browser's
// crypto.getRandomValues). The engine's safe file writer takes a few random
// letters for its temporary names from it.
#include <cstddef>

#include <sys/random.h>
#include <sys/types.h>
#include <unistd.h>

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
