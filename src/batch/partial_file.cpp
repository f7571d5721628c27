// The rows gather through a stream of fopencookie's, flushed after each
// row, so that pending always ends at a row's end.
#include "batch/partial_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "terminal/console.h"
#include "system/file_sync.h"
#include "system/removal_on_signal.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t WRITE_SIZE = 64 * 1024;
constexpr double WRITE_SECONDS = 1.0;

double read_clock() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The stream's write function: the bytes join pending.
ssize_t gather_bytes(void* cookie, const char* bytes, size_t count) {
    static_cast<partial_file*>(cookie)->pending.append(bytes, count);
    return static_cast<ssize_t>(count);
}

// The file a name stands for: a symbolic link's target, else the name.
std::string find_target(const std::string& name) {
    std::error_code error;
    if (!fs::is_symlink(name, error)) return name;
    fs::path link = fs::read_symlink(name, error);
    if (error) return name;
    return link.is_absolute() ? link.string() : (fs::path(name).parent_path() / link).string();
}

// Writes "File "NAME" cannot be what: why." and returns 0.
int report(const partial_file* file, const char* what, int error) {
    write_message("File \"%s\" cannot be %s: %s.\n", file->name.c_str(), what,
                  error != 0 ? std::strerror(error) : "write error");
    return 0;
}

// Writes pending into the file, whole.
int write_rows(partial_file* file) {
    size_t done = 0;
    while (done < file->pending.size()) {
        ssize_t count = write(file->descriptor, file->pending.data() + done, file->pending.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return report(file, "written", count < 0 ? errno : ENOSPC);
        done += static_cast<size_t>(count);
    }
    file->written += static_cast<int64_t>(done);
    file->pending.clear();
    file->last_write = read_clock();
    return 1;
}

// Writes pending into the file, whole. The ending signals wait meanwhile,
// so that a run they end leaves whole rows (a write to a file can stop
// part of the way when its process is killed).
int write_pending(partial_file* file) {
    const sigset_t earlier = hold_ending_signals();
    const int written = write_rows(file);
    release_ending_signals(&earlier);
    return written;
}

// Cuts a resumed file back to keep bytes, or refuses it.
int cut_back(partial_file* file, int64_t keep) {
    struct stat status;
    if (fstat(file->descriptor, &status) != 0) return report(file, "opened", errno);
    if (status.st_size < keep) {
        write_message("File \"%s\" holds fewer rows than the checkpoint recorded.\n", file->partial.c_str());
        return 0;
    }
    if (ftruncate(file->descriptor, keep) != 0 || lseek(file->descriptor, keep, SEEK_SET) < 0) {
        return report(file, "opened", errno);
    }
    file->written = keep;
    return 1;
}

}  // namespace

int open_partial_file(partial_file* file, const char* name, int64_t keep) {
    file->name = name;
    file->target = find_target(name);
    file->partial = file->target + ".partial";
    std::error_code ignored;
    if (fs::is_directory(file->target, ignored)) return report(file, "opened", EISDIR);
    // A device or a FIFO is refused as the safe file writer refuses it:
    // renaming the rows over it would put a plain file in its place.
    if (fs::exists(file->target, ignored) && !fs::is_regular_file(file->target, ignored)) {
        write_message("File \"%s\" cannot be opened: not a regular file.\n", file->name.c_str());
        return 0;
    }
    // A resumed file is never made: one that is missing is told as missing.
    const int flags = O_WRONLY | O_CLOEXEC | (keep < 0 ? O_CREAT | O_TRUNC : 0);
    file->descriptor = open(file->partial.c_str(), flags, 0666);
    if (file->descriptor < 0) {
        const int error = errno;
        if (keep >= 0 && error == ENOENT) {
            write_message("File \"%s\" that the checkpoint goes on from is missing.\n", file->partial.c_str());
            return 0;
        }
        return report(file, "opened", error);
    }
    if (keep >= 0 && !cut_back(file, keep)) {
        abandon_partial_file(file, 0);
        return 0;
    }
    cookie_io_functions_t functions = {nullptr, gather_bytes, nullptr, nullptr};
    file->stream = fopencookie(file, "w", functions);
    if (file->stream == nullptr) {
        abandon_partial_file(file, keep < 0);
        return report(file, "opened", ENOMEM);
    }
    // Room for the rows between two writes, so that no sample allocates.
    file->pending.reserve(2 * WRITE_SIZE);
    file->last_write = read_clock();
    return 1;
}

int end_partial_row(partial_file* file) {
    std::fflush(file->stream);
    if (file->pending.size() < WRITE_SIZE && read_clock() - file->last_write < WRITE_SECONDS) return 1;
    return write_pending(file);
}

int sync_partial_file(partial_file* file) {
    std::fflush(file->stream);
    if (!write_pending(file)) return 0;
    return sync_descriptor(file->descriptor) ? 1 : report(file, "written", errno);
}

int finish_partial_file(partial_file* file) {
    if (!sync_partial_file(file)) return 0;
    std::fclose(file->stream);
    file->stream = nullptr;
    if (close(file->descriptor) != 0) {
        file->descriptor = -1;
        return report(file, "written", errno);
    }
    file->descriptor = -1;
    if (std::rename(file->partial.c_str(), file->target.c_str()) != 0) return report(file, "written", errno);
    fs::path folder = fs::path(file->target).parent_path();
    const int folder_descriptor = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_descriptor >= 0) {
        sync_folder(folder_descriptor);
        close(folder_descriptor);
    }
    return 1;
}

void abandon_partial_file(partial_file* file, int remove) {
    if (file->stream != nullptr) std::fclose(file->stream);
    file->stream = nullptr;
    if (file->descriptor >= 0) {
        close(file->descriptor);
        if (remove) unlink(file->partial.c_str());
    }
    file->descriptor = -1;
}
