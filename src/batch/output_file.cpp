// The batch tool's files through the safe file writer, with messages that
// say why a file failed.
#include "batch/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "terminal/console.h"

namespace {

namespace fs = std::filesystem;

// Why name cannot be opened: what is in the way where the writer does not
// say (a missing folder, a folder of that name), or the last system error.
const char* explain_open_failure(const char* name, int error) {
    std::error_code ignored;
    fs::path path(name);
    fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    if (!fs::is_directory(folder, ignored)) return std::strerror(ENOENT);
    if (fs::is_directory(path, ignored)) return std::strerror(EISDIR);
    if (fs::exists(path, ignored) && !fs::is_regular_file(path, ignored)) return "not a regular file";
    return error != 0 ? std::strerror(error) : "refused";
}

}  // namespace

int open_output_file(const char* name, output_file* file) {
    file->name = name;
    file->stream = nullptr;
    file->open = 0;
    errno = 0;
    if (!open_safe_file(&file->file, name)) {
        write_message("File \"%s\" cannot be opened: %s.\n", name, explain_open_failure(name, errno));
        return 0;
    }
    file->open = 1;
    file->stream = open_safe_stream(&file->file);
    if (file->stream == nullptr) {
        abandon_output_file(file);
        write_message("File \"%s\" cannot be opened: %s.\n", name, std::strerror(ENOMEM));
        return 0;
    }
    return 1;
}

int finish_output_file(output_file* file) {
    errno = 0;
    int closed = std::fclose(file->stream) == 0;
    file->stream = nullptr;
    // A write that failed keeps its reason in the safe file (the stream
    // may have lost it since).
    int error = file->file.error != 0 ? file->file.error : errno;
    file->open = 0;
    if (!closed) {
        abandon_safe_file(&file->file);
    } else {
        errno = 0;
        closed = finish_safe_file(&file->file);
        error = errno;
    }
    if (closed) return 1;
    write_message("File \"%s\" cannot be written: %s.\n", file->name.c_str(),
                  error != 0 ? std::strerror(error) : "write error");
    return 0;
}

void abandon_output_file(output_file* file) {
    if (!file->open) return;
    if (file->stream != nullptr) std::fclose(file->stream);
    file->stream = nullptr;
    abandon_safe_file(&file->file);
    file->open = 0;
}

int check_folder_of(const char* name, const char* what) {
    fs::path folder = fs::path(name).parent_path();
    if (folder.empty()) folder = ".";
    std::error_code error;
    if (fs::is_directory(folder, error)) return 1;
    write_message("Folder \"%s\" of \"%s\" does not exist.\n", folder.c_str(), what);
    return 0;
}

int open_scratch_file(const char* name) {
    fs::path folder = fs::path(name).parent_path();
    int descriptor = open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (descriptor >= 0) return descriptor;
    FILE* scratch = std::tmpfile();
    if (scratch == nullptr) return -1;
    descriptor = fcntl(fileno(scratch), F_DUPFD_CLOEXEC, 0);
    std::fclose(scratch);
    return descriptor;
}
