// Writing and ending a safe save: the buffer, the sync, the new file put
// under its name (or copied into the old one), the folder synced.
#include "system/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "system/file_sync.h"
#include "system/removal_on_signal.h"
#include "system/safe_file_parts.h"

namespace {

// How the new file's naming went.
enum naming_result {
    NAMED,    // the new file has the name, the folder is synced
    REFUSED,  // the name may not be renamed over (a bind-mounted file): copy in
    FAILED,
};

// Writes all count bytes at the descriptor's offset; false on an error.
bool write_all(int descriptor, const char* bytes, size_t count) {
    while (count > 0) {
        ssize_t written = write(descriptor, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written == 0) errno = ENOSPC;  // a write of nothing: the disk takes no more
        if (written <= 0) return false;
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

// The same at a given offset.
bool write_all_at(int descriptor, const char* bytes, size_t count, off_t offset) {
    while (count > 0) {
        ssize_t written = pwrite(descriptor, bytes, count, offset);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        count -= static_cast<size_t>(written);
        offset += written;
    }
    return true;
}

// Writes what is buffered to the descriptor, unless a write failed
// already; a failure is kept in file->failed, its reason in file->error.
void flush_buffer(safe_file* file) {
    if (file->buffered > 0 && !file->failed) {
        file->failed = !write_all(file->descriptor, file->buffer, file->buffered);
        if (file->failed) file->error = errno;
    }
    file->buffered = 0;
}

// Copies the complete, synced temporary file over the old file from its
// start, then cuts the old file to the new length and syncs it. Overwriting
// first needs no new room on the disk for the part that the old file had.
bool copy_into_place(safe_file* file) {
    for (off_t offset = 0; offset < file->size;) {
        ssize_t got = pread(file->descriptor, file->buffer, SAFE_FILE_BUFFER_SIZE, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || !write_all_at(file->target, file->buffer, static_cast<size_t>(got), offset)) return false;
        offset += got;
    }
    return ftruncate(file->target, file->size) == 0 && sync_descriptor(file->target);
}

// Gives the unnamed file a fresh temporary name in the folder, armed for
// removal; false when the system refuses.
bool link_unnamed(safe_file* file) {
    std::string open_file = "/proc/self/fd/" + std::to_string(file->descriptor);
    for (int attempt = 0; attempt < TEMPORARY_NAME_TRIES; ++attempt) {
        file->temporary = make_temporary_name(file->name);
        sigset_t earlier = hold_ending_signals();
        int linked = linkat(AT_FDCWD, open_file.c_str(), file->folder, file->temporary.c_str(), AT_SYMLINK_FOLLOW);
        if (linked == 0) file->removal_slot = arm_removal_on_signal(file->folder, file->temporary.c_str());
        int error = errno;
        release_ending_signals(&earlier);
        if (linked == 0) return true;
        file->temporary.clear();
        if (error != EEXIST) return false;
    }
    return false;
}

// True while the temporary name still names the file that was written.
bool names_the_written_file(const safe_file* file) {
    struct stat named, written;
    return fstatat(file->folder, file->temporary.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           fstat(file->descriptor, &written) == 0 && named.st_ino == written.st_ino &&
           named.st_dev == written.st_dev;
}

// Removes the temporary name from the folder and disarms its removal on
// a signal.
void remove_temporary_name(safe_file* file) {
    unlinkat(file->folder, file->temporary.c_str(), 0);
    disarm_removal_on_signal(file->removal_slot);
    file->removal_slot = -1;
    file->temporary.clear();
}

// Puts the complete, synced temporary file under the target's name.
naming_result put_under_name(safe_file* file) {
    if (file->way == SAFE_FILE_UNNAMED && !link_unnamed(file)) return FAILED;
    if (!names_the_written_file(file)) return FAILED;
    if (renameat(file->folder, file->temporary.c_str(), file->folder, file->name.c_str()) == 0) {
        disarm_removal_on_signal(file->removal_slot);
        file->removal_slot = -1;
        file->temporary.clear();
        if (file->folder_readable) sync_folder(file->folder);
        return NAMED;
    }
    // A name that may not be renamed over (a mount point, a sticky folder's
    // file of another user) can still be written into; a full disk or a
    // broken one cannot, and is better not tried on the old file.
    const int error = errno;
    remove_temporary_name(file);
    const bool refused = error == EBUSY || error == EXDEV || error == EPERM || error == EACCES;
    return refused && file->target >= 0 ? REFUSED : FAILED;
}

// The stream's way into the safe file: all bytes or an error.
ssize_t write_from_stream(void* cookie, const char* bytes, size_t count) {
    auto* file = static_cast<safe_file*>(cookie);
    write_safe_file(file, bytes, count);
    if (file->failed) {
        errno = file->error != 0 ? file->error : EIO;
        return -1;
    }
    return static_cast<ssize_t>(count);
}

}  // namespace

FILE* open_safe_stream(safe_file* file) {
    cookie_io_functions_t functions = {};
    functions.write = write_from_stream;
    return fopencookie(file, "w", functions);
}

int finish_safe_stream(safe_file* file, FILE* stream, int written) {
    written = stream != nullptr && written;
    if (stream != nullptr) written = std::fclose(stream) == 0 && written;
    if (!written) {
        abandon_safe_file(file);
        return 0;
    }
    return finish_safe_file(file);
}

void write_safe_file(safe_file* file, const char* bytes, size_t count) {
    file->size += static_cast<off_t>(count);
    while (count > 0 && !file->failed) {
        size_t part = SAFE_FILE_BUFFER_SIZE - file->buffered;
        if (part > count) part = count;
        std::memcpy(file->buffer + file->buffered, bytes, part);
        file->buffered += part;
        bytes += part;
        count -= part;
        if (file->buffered == SAFE_FILE_BUFFER_SIZE) flush_buffer(file);
    }
}

int finish_safe_file(safe_file* file) {
    flush_buffer(file);
    bool whole = !file->failed;
    int error = file->error;
    if (file->way == SAFE_FILE_IN_PLACE) {
        whole = whole && ftruncate(file->descriptor, file->size) == 0 && sync_descriptor(file->descriptor);
    } else {
        whole = whole && sync_descriptor(file->descriptor);
        if (whole && !file->copy_in) {
            naming_result named = put_under_name(file);
            file->copy_in = named == REFUSED;
            whole = named != FAILED;
        }
        if (whole && file->copy_in) whole = copy_into_place(file);
    }
    if (!whole && error == 0) error = errno;
    release_safe_file(file);
    if (!whole) errno = error;  // the failure's reason, not the clean-up's
    return whole ? 1 : 0;
}

void abandon_safe_file(safe_file* file) { release_safe_file(file); }

void release_safe_file(safe_file* file) {
    if (!file->temporary.empty()) remove_temporary_name(file);
    for (int descriptor : {file->descriptor, file->target, file->folder}) {
        if (descriptor >= 0) close(descriptor);
    }
    delete[] file->buffer;
    *file = safe_file{};
}
