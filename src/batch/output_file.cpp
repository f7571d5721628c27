// Writing a file under a temporary name, then putting it in place.
#include "batch/output_file.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "system/console.h"
#include "system/file_sync.h"

namespace {

// The temporary files open at any moment, for the signal handler alone: at
// most the statistics, one picture and the plot. A signal may come at any
// time, so the names are plain character arrays that are complete before
// their slot is marked in use.
constexpr int MAX_TEMPORARIES = 4;
constexpr size_t TEMPORARY_NAME_SIZE = 4096 + 16;  // a sample name and the suffix
struct temporary_slot {
    char name[TEMPORARY_NAME_SIZE];
    volatile sig_atomic_t in_use;
};
temporary_slot temporaries[MAX_TEMPORARIES];

const int removing_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void remove_temporaries_and_reraise(int signal_number) {
    for (auto& slot : temporaries) {
        if (slot.in_use) unlink(slot.name);
    }
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void remember_temporary(const std::string& name) {
    for (auto& slot : temporaries) {
        if (slot.in_use || name.size() >= sizeof slot.name) continue;
        std::memcpy(slot.name, name.c_str(), name.size() + 1);
        slot.in_use = 1;
        return;
    }
}

void forget_temporary(const std::string& name) {
    for (auto& slot : temporaries) {
        if (slot.in_use && name == slot.name) slot.in_use = 0;
    }
}

// The rights a new file gets: everything the umask allows of rw-rw-rw-.
// mkstemp makes its files rw------- for the time they are written.
mode_t get_new_file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

int report_failure(output_file* file, int error) {
    write_message("File \"%s\" cannot be written: %s.\n", file->name.c_str(), std::strerror(error));
    abandon_output_file(file);
    return 0;
}

}  // namespace

void remove_temporaries_on_signals() {
    struct sigaction handler = {};
    handler.sa_handler = remove_temporaries_and_reraise;
    sigemptyset(&handler.sa_mask);
    for (int signal_number : removing_signals) sigaction(signal_number, &handler, nullptr);
}

int open_output_file(const char* name, output_file* file) {
    file->name = name;
    file->temporary = file->name + ".XXXXXX";
    file->stream = nullptr;
    int descriptor = mkstemp(file->temporary.data());
    if (descriptor < 0) {
        int error = errno;
        file->temporary.clear();
        return report_failure(file, error);
    }
    remember_temporary(file->temporary);
    fchmod(descriptor, get_new_file_mode());
    file->stream = fdopen(descriptor, "wb");
    if (file->stream == nullptr) {
        int error = errno;
        close(descriptor);
        return report_failure(file, error);
    }
    return 1;
}

int finish_output_file(output_file* file) {
    errno = 0;
    int synced = std::ferror(file->stream) == 0 && sync_file(file->stream);
    int error = errno != 0 ? errno : EIO;
    int closed = std::fclose(file->stream) == 0;
    if (!closed && synced) error = errno;
    file->stream = nullptr;
    if (!synced || !closed) return report_failure(file, error);
    if (std::rename(file->temporary.c_str(), file->name.c_str()) != 0) return report_failure(file, errno);
    forget_temporary(file->temporary);
    file->temporary.clear();
    return 1;
}

void abandon_output_file(output_file* file) {
    if (file->stream != nullptr) std::fclose(file->stream);
    file->stream = nullptr;
    if (!file->temporary.empty()) {
        std::remove(file->temporary.c_str());
        forget_temporary(file->temporary);
    }
    file->temporary.clear();
}

int check_folder_of(const char* name, const char* what) {
    std::filesystem::path folder = std::filesystem::path(name).parent_path();
    if (folder.empty()) folder = ".";
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) return 1;
    write_message("Folder \"%s\" of \"%s\" does not exist.\n", folder.c_str(), what);
    return 0;
}
