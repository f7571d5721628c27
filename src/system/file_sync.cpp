// The disk side of saving a file.
#include "system/file_sync.h"

#include <unistd.h>

int sync_file(FILE* file) {
    if (std::fflush(file) != 0) return 0;
    return sync_descriptor(fileno(file));
}

int sync_descriptor(int descriptor) { return fsync(descriptor) == 0; }

void sync_folder(int folder) {
    // Errors are not the save's: the new file is complete and named by now,
    // and some file systems refuse to sync folders at all (EINVAL).
    (void)fsync(folder);
}
