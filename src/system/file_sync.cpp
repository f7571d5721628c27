// The disk side of saving a file.
#include "system/file_sync.h"

#include <unistd.h>

int sync_file(FILE* file) {
    if (std::fflush(file) != 0) return 0;
    return fsync(fileno(file)) == 0;
}
