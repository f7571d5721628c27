// The temporary file, the sync and the rename behind replace_file.
#include "system/file_replace.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "system/file_sync.h"

namespace {

namespace fs = std::filesystem;

// How many temporary names are tried before giving up.
constexpr int TEMPORARY_NAME_TRIES = 100;

// The file that is replaced: the name itself, or what a symbolic link of
// that name points at. Empty when the name cannot be written to: an empty
// name, a folder, a device, a dangling link, a file that may not be written.
fs::path find_target(const char* file_name, fs::file_status* status) {
    std::error_code error;
    fs::path target(file_name);
    if (target.empty()) return {};
    if (fs::is_symlink(fs::symlink_status(target, error))) {
        target = fs::canonical(target, error);
        if (error) return {};
    }
    *status = fs::status(target, error);
    if (!fs::exists(*status)) return target;
    if (!fs::is_regular_file(*status)) return {};
    FILE* probe = std::fopen(target.c_str(), "r+");  // opens without changing it
    if (probe == nullptr) return {};
    std::fclose(probe);
    return target;
}

// A new file beside target that nobody else uses ("x": it must not exist
// yet), open for writing, its name in temporary.
FILE* create_temporary(const fs::path& target, std::string* temporary) {
    for (int attempt = 0; attempt < TEMPORARY_NAME_TRIES; ++attempt) {
        *temporary = target.string() + ".part" + std::to_string(attempt) + ".tmp";
        FILE* file = std::fopen(temporary->c_str(), "wx");
        if (file != nullptr) return file;
        if (errno == ENAMETOOLONG) {  // no room for the suffix: a short name in the folder
            *temporary = (target.parent_path() / ".kessarin-part").string() + std::to_string(attempt);
            file = std::fopen(temporary->c_str(), "wx");
            if (file != nullptr) return file;
        }
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

replace_result give_up(const std::string& temporary) {
    std::remove(temporary.c_str());
    return FILE_NOT_WRITTEN;
}

}  // namespace

replace_result replace_file(const char* file_name, int (*write_contents)(FILE* file, const void* context),
                            const void* context) {
    fs::file_status old_status;
    fs::path target = find_target(file_name, &old_status);
    if (target.empty()) return FILE_NOT_OPENED;
    std::string temporary;
    FILE* file = create_temporary(target, &temporary);
    if (file == nullptr) return FILE_NOT_OPENED;
    int written = write_contents(file, context);
    written = sync_file(file) && written;
    written = std::fclose(file) == 0 && written;
    if (!written) return give_up(temporary);
    if (fs::exists(old_status)) {
        std::error_code ignored;  // a copy that keeps the default rights is still written
        fs::permissions(temporary, old_status.permissions(), ignored);
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) return give_up(temporary);
    return FILE_REPLACED;
}
