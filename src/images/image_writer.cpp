// Saving a generation: write_image writes the current plane as an image
// file. The file is written under a temporary name in the same folder and
// renamed over the target only once it is complete, so a save that fails
// (a full disk, a size limit) leaves the old file of that name as it was.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "system/console.h"
#include "system/file_sync.h"
#include "images/image_file.h"

namespace {

namespace fs = std::filesystem;

// How many temporary names are tried before giving up.
constexpr int TEMPORARY_NAME_TRIES = 100;

int report_not_opened(const char* file_name) {
    write_message("Image file \"%s\" cannot be opened.\n", file_name);
    return 0;
}

int report_not_written(const char* file_name, const std::string& temporary) {
    std::remove(temporary.c_str());
    write_message("Image file \"%s\" cannot be written.\n", file_name);
    return 0;
}

// The file that the save replaces: the name itself, or what a symbolic link
// of that name points at, so the link stays a link. Empty when the name
// cannot be saved to: an empty name, a folder, a device, a dangling link,
// an existing file that may not be written.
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

// Creates a new file beside target whose name nobody else uses ("x": it
// must not exist yet) and returns it open, its name in temporary.
FILE* create_temporary(const fs::path& target, std::string* temporary) {
    for (int attempt = 0; attempt < TEMPORARY_NAME_TRIES; ++attempt) {
        *temporary = target.string() + ".save" + std::to_string(attempt) + ".tmp";
        FILE* file = std::fopen(temporary->c_str(), "wx");
        if (file != nullptr) return file;
        if (errno == ENAMETOOLONG) {  // no room for the suffix: a short name in the folder
            *temporary = (target.parent_path() / ".kessarin-save").string() + std::to_string(attempt);
            file = std::fopen(temporary->c_str(), "wx");
            if (file != nullptr) return file;
        }
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

// W characters and a line end for each of the H rows; 0 on a write error.
int write_rows(const space_info* info, const int32_t* plane, FILE* file) {
    for (int32_t y = 0; y < info->space_height; ++y) {
        const int32_t* row = plane + static_cast<int64_t>(y) * info->space_width;
        for (int32_t x = 0; x < info->space_width; ++x) {
            int c = row[x] == 0 ? ' ' : '0' + row[x];
            if (std::putc(c, file) == EOF) return 0;
        }
        if (std::putc('\n', file) == EOF) return 0;
    }
    return 1;
}

}  // namespace

int write_image(space_info* info, const int32_t* cells, const char* file_name) {
    fs::file_status old_status;
    fs::path target = find_target(file_name, &old_status);
    if (target.empty()) return report_not_opened(file_name);
    std::string temporary;
    FILE* file = create_temporary(target, &temporary);
    if (file == nullptr) return report_not_opened(file_name);
    int written = write_rows(info, cells + info->current_plane, file);
    written = sync_file(file) && written;
    written = std::fclose(file) == 0 && written;
    if (!written) return report_not_written(file_name, temporary);
    if (fs::exists(old_status)) {
        std::error_code ignored;  // a copy that keeps the default rights is still a save
        fs::permissions(temporary, old_status.permissions(), ignored);
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        return report_not_written(file_name, temporary);
    }
    return 1;
}
